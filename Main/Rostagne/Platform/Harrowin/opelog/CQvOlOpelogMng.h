// The operation log: the tenth sub-manager. It owns the log file (one text
// file of remote commands and comments per start of logging, in the user
// data's "Operation Log" folder), commands 20021 and 20022 that start and
// stop logging, LED 15, and the record panel that stays on screen while
// logging runs. UI thread only.
#pragma once

#include "CQvSubMng.h"

#include "port/handles.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct QVSLOTINFO;
class CQvOlOpelogMng;

// The record panel (CQvOlOpelogDlg) as the manager sees it. The panel
// deletes itself once its window is gone and then calls PanelGone.
class IQvOlOpelogPanel
{
  public:
    virtual ~IQvOlOpelogPanel() = default;
    virtual HWND Handle() const = 0;
    // Brought to the top (a start while logging runs).
    virtual void Raise() = 0;
    // Posts the close message; the panel then ends itself.
    virtual void PostClose() = 0;
};

// What the operation log asks of the manager around it.
class IQvOlOpelogHost
{
  public:
    virtual ~IQvOlOpelogHost() = default;
    // The folder of the log files, with its separator at the end.
    virtual std::string LogFolder() = 0;
    virtual std::string MakeTimeStampFileName(const char *extension) = 0;
    // The file manager's file channel.
    virtual int32_t BeginSaveFile(const char *path, void **file) = 0;
    virtual int32_t WriteFile(void *file, const void *buffer, uint32_t length) = 0;
    virtual int32_t EndFile(void *file) = 0;
    virtual void SetLEDStatus(uint32_t led, int32_t status) = 0;
    virtual const QVSLOTINFO *GetSlotInfo(void *handle) = 0;
    // The open-dialog list of the manager.
    virtual void RegistModalDlgHandle(HWND window) = 0;
    virtual void ReleaseModalDlgHandle(HWND window) = 0;
};

class CQvOlOpelogMng : public CQvSubMng
{
  public:
    static constexpr uint32_t kStartCommand = 20021;
    static constexpr uint32_t kStopCommand = 20022;
    static constexpr uint32_t kLed = 15;
    // Makes the panel, shown without activation (null: no panel).
    using PanelFactory = std::function<IQvOlOpelogPanel *(CQvOlOpelogMng &)>;

    CQvOlOpelogMng() = default;
    ~CQvOlOpelogMng() override;

    void SetHost(IQvOlOpelogHost *host) { m_host = host; }
    // Process-wide; the platform object puts the window's factory in place.
    static void SetPanelFactory(PanelFactory factory);

    QVEXTENDCOMMANDSTATE *GetCommandState(uint32_t commandId) override;
    // 1 for 20021 and 20022, else 0.
    int ExecCommand(uint32_t commandId) override;
    // 0, or 102 when the command table cannot be registered.
    int OnCreate(uint32_t createMode) override;
    // Stop, then the icons freed; 0, or 103 when freeing fails.
    int OnExit() override;

    // 0, or the file channel's error code (logging stays off).
    int32_t Start();
    // 0, or the close error of the file channel.
    int32_t Stop();
    void WriteComment(const char *text, int32_t kind);
    void NotifyCommand(void *handle, const char *text);
    int32_t IsEnabled() const { return m_file != nullptr ? 1 : 0; }

    // The panel tells that its window is gone.
    void PanelGone(IQvOlOpelogPanel *panel);
    IQvOlOpelogPanel *Panel() const { return m_panel; }
    // The path of the open file (empty when off).
    const std::string &FilePath() const { return m_path; }

  private:
    int32_t OpenFile();
    int32_t CloseFile();
    void ShowPanel();
    void HidePanel();
    void WriteLine(const std::string &text);

    IQvOlOpelogHost *m_host = nullptr;
    void *m_file = nullptr;
    IQvOlOpelogPanel *m_panel = nullptr;
    void *m_lastHandle = nullptr;
    int32_t m_lastUnitEntry = -1;
    std::string m_path;
};
