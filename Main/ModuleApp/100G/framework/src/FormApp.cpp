#include "framework/FormApp.h"

#include "framework/AppBase.h"
#include "framework/AppRemote.h"
#include "framework/CommControl.h"
#include "framework/CommDef.h"
#include "framework/MeasControl.h"
#include "framework/MeasData.h"
#include "framework/OpelogCtrl.h"
#include "framework/Parameter.h"

#include "port/message.h"
#include "port/sync.h"

#include <cstring>

namespace framework
{

TRemoteContext::TRemoteContext() : Event(std::make_unique<port::Event>(port::Event::Reset::Auto)) {}

TRemoteContext::~TRemoteContext() = default;

TForm_App::TForm_App(HWND parentWindow, HQVCHANNEL channel)
    : FParameters(std::make_unique<TParamMgr>(true)), FCommControl(std::make_unique<TCommControl>(channel)),
      FRemoteTable(std::make_unique<TAppRemote>()), FLogControl(std::make_unique<TLogControl>(this)),
      FOpelogControl(std::make_unique<TOpelogControl>()), FParentWindow(parentWindow), FChannel(channel)
{
    FMeasControl = std::make_unique<TMeasControl>([this](std::uint32_t code, std::uint32_t &state) {
        return FCommControl->DoOperation(static_cast<std::int32_t>(code), state);
    });
    FHandle =
        port::CreateMessageWindow([this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (HandleAppIfMessage(message, wParam, lParam))
                return 0;
            return port::DefWindowProc(hwnd, message, wParam, lParam);
        });
}

TForm_App::~TForm_App()
{
    if (FHandle != nullptr)
        port::DestroyWindow(FHandle);
}

TMeasDataProvider *TForm_App::FetchMeasData()
{
    return nullptr;
}

bool TForm_App::IsReportGroup(int32_t group)
{
    switch (group) {
    case 4:
    case 7:
    case 10:
    case 12:
    case 35:
    case 37:
        return true;
    default:
        return false;
    }
}

void TForm_App::GetGroupName(int32_t group, std::string &name)
{
    SetIDTitle(group, name);
}

void TForm_App::SetTitle(const std::string &text)
{
    FWindowTitle = text.substr(0, 63);
}

void TForm_App::SetActive(bool value)
{
    FActive = value;
}

QVWINDOWINFO *TForm_App::GetWindowInfo()
{
    FWindowInfo = QVWINDOWINFO{};
    FWindowInfo.hWindow = FHandle;
    FWindowInfo.lWindowSize = 1;
    FWindowInfo.lpszTitle = FWindowTitle.c_str();
    FWindowInfo.crTitleColor = 0;
    UpdateWindowInfo(FWindowInfo);
    return &FWindowInfo;
}

QVMODULESTATE *TForm_App::GetStateInfo()
{
    FStateInfo = QVMODULESTATE{};
    UpdateStateInfo(FStateInfo);
    return &FStateInfo;
}

void TForm_App::OnStartupFinished()
{
    FEnabled = true;
    FInitialized = true;
}

bool TForm_App::PostCall(UINT message, const std::shared_ptr<TRemoteContext> &call)
{
    LPARAM id = 0;
    {
        std::lock_guard<std::mutex> lock(FCallLock);
        id = FNextCall++;
        FCalls.emplace(id, call);
    }
    if (port::PostMessage(FHandle, message, 0, id))
        return true;
    std::lock_guard<std::mutex> lock(FCallLock);
    FCalls.erase(id);
    return false;
}

bool TForm_App::PostUseFunction(TMeasFunction func, TMeasOperation ope, const void *param)
{
    TUseFunctionParam block;
    if (param != nullptr) {
        block.present = true;
        std::memcpy(block.bytes, param, sizeof block.bytes);
    }
    std::lock_guard<std::mutex> lock(FCallLock);
    FFunctionParams.push_back(block);
    if (port::PostMessage(FHandle, WM_APPIF_USEFUNCTION, ope, func))
        return true;
    FFunctionParams.pop_back();
    return false;
}

void TForm_App::ServeCall(UINT message, LPARAM id)
{
    std::shared_ptr<TRemoteContext> call;
    {
        std::lock_guard<std::mutex> lock(FCallLock);
        auto it = FCalls.find(id);
        if (it == FCalls.end())
            return;
        call = it->second;
        FCalls.erase(it);
    }
    if (message == WM_APPIF_REMOTE) {
        std::string response;
        int32_t result = -310;
        try {
            result = RemoteCommand(call->CmdStr, response);
        } catch (...) {
            // A failing handler answers as the same call on the plug-in's
            // own thread does, rather than leaving the caller to time out.
            response.clear();
            result = -310;
        }
        // The reply block holds kRemoteRespSize - 1 characters and its zero:
        // a longer reply is cut and does not count as answered.
        if (response.size() > kRemoteRespSize - 1) {
            response.resize(kRemoteRespSize - 1);
            if (result == 0)
                result = -310;
        }
        call->RespStr = std::move(response);
        call->RespCode = result;
        call->Event->set();
        return;
    }
    // A file save or open; the application object looks the channel up
    // again, so an unknown channel fails.
    bool done = false;
    try {
        if (AppInstance != nullptr)
            done = message == WM_APPIF_FILESAVE ? AppInstance->DoSave(call->ChannelHandle, call->FileHandle,
                                                                      call->CmdStr, call->FileType)
                                                : AppInstance->DoLoad(call->ChannelHandle, call->FileHandle,
                                                                      call->CmdStr, call->FileType);
    } catch (...) {
        done = false;
    }
    call->RespCode = done ? 0 : 202;
    call->Event->set();
}

bool TForm_App::HandleAppIfMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_APPIF_REMOTE:
        ServeCall(message, lParam);
        return true;
    case WM_APPIF_INITSETTINGS:
        InitSettings();
        return true;
    case WM_APPIF_STARTUPFINISHED:
        OnStartupFinished();
        return true;
    case WM_APPIF_USEFUNCTION: {
        TUseFunctionParam block;
        {
            std::lock_guard<std::mutex> lock(FCallLock);
            if (!FFunctionParams.empty()) {
                block = FFunctionParams.front();
                FFunctionParams.pop_front();
            }
        }
        ExecuteFunction(static_cast<TMeasFunction>(lParam), static_cast<TMeasOperation>(wParam), false,
                        block.present ? block.bytes : nullptr);
        return true;
    }
    case WM_APPIF_STARTSTOPLOG:
        StartStopLog(wParam != 0);
        return true;
    case WM_APPIF_FILESAVE:
    case WM_APPIF_FILEOPEN:
        ServeCall(message, lParam);
        return true;
    default:
        return false;
    }
}

} // namespace framework
