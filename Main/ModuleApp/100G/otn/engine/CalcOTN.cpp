/*
 * Describes the signal structure of each startup mode and answers questions about the running one.
 * BuildLayerModel fills one model per mode with its layers, names, client and counts; ModelOf
 * builds the whole table on first use, so no setup call is needed. Most getters go through
 * Model(), which asks the framework for the running mode on each call and therefore follows a mode
 * change without any reset. The client's rate, gap and frame limits are chosen from the client
 * type in that model. The hex helpers at the end use no model.
 */
#include "otn/engine/CalcOTN.h"

#include "framework/CommonParams.h"
#include "framework/ParamKinds.h"

#include <cctype>

namespace otn
{

// Indexed directly by the client type, so the entries must stay in the order of the enum values.
const char *const ClientTypeNames[5] = {"", "PRBS", "100GbE", "10GbE", "GbE"};

namespace
{

void SetLayerName(TLayerModel &model, TMappingLayer layer, std::string name)
{
    // Set membership and name are written together, so a layer marked valid has its name as well.
    model.ValidLayers.Include(layer);
    model.LayerNames[layer] = std::move(name);
}

void SetClientType(TLayerModel &model, TMappingClientType client)
{
    model.ClientType = client;
    // Leaves before any client layer is added, so the empty first name is not registered as a
    // layer.
    if (client == mcNone)
        return;
    SetLayerName(model, mlClient, ClientTypeNames[client]);
    if (client == mcPRBS) {
        SetLayerName(model, mlPRBS, "Test Pattern");
    } else {
        SetLayerName(model, mlPCS, "PCS");
        SetLayerName(model, mlMAC, "MAC");
    }
}

TLayerModel BuildLayerModel(int mode)
{
    TLayerModel model;
    model.Valid = true;
    const bool otu3 = mode == 6;
    model.OtuType = otu3 ? mtOTU3 : mtOTU4;
    const std::string digit = otu3 ? "3" : "4";
    SetLayerName(model, mlLld, "LLD");
    SetLayerName(model, mlOtuH, "OTU" + digit);
    SetLayerName(model, mlOduH, "ODU" + digit);
    SetLayerName(model, mlOpuH, "OPU" + digit);
    // This switch settles the layers between OPU and client; the next one picks the client. Modes
    // without a case, 0 and 6 among them, add nothing here and later get the PRBS client.
    switch (mode) {
    case 10:
        SetLayerName(model, mlGmp, "GMP");
        break;
    // Modes 11 and 12 share one structure and differ in the client, 10GbE or PRBS; 13 and 14 do
    // the same with GbE. In both pairs TpCount times TsCount is 80: 10 x 8 and 80 x 1.
    case 11:
    case 12:
        SetLayerName(model, mlOdtu, "ODTU4.8");
        model.TpCount = 10;
        model.TsCount = 8;
        model.LoType = mtOdu2e;
        SetLayerName(model, mlOduL, "ODU2e");
        SetLayerName(model, mlOpuL, "OPU2e");
        SetLayerName(model, mlGmp, "GMP");
        break;
    case 13:
    case 14:
        SetLayerName(model, mlOdtu, "ODTU4.1");
        model.TpCount = 80;
        model.TsCount = 1;
        model.LoType = mtOdu0;
        SetLayerName(model, mlOduL, "ODU0");
        SetLayerName(model, mlOpuL, "OPU0");
        SetLayerName(model, mlGmp, "GMP");
        SetLayerName(model, mlGmpL, "GMP (L)");
        // GFP-T goes with the GbE client only; mode 14 fills the same structure with PRBS.
        if (mode == 13)
            SetLayerName(model, mlGfpT, "GFP-T");
        break;
    default:
        break;
    }
    switch (mode) {
    case 10:
        SetClientType(model, mc100GbE);
        break;
    case 11:
        SetClientType(model, mc10GbE);
        break;
    case 13:
        SetClientType(model, mc1GbE);
        break;
    default:
        SetClientType(model, mcPRBS);
        break;
    }
    auto &psi = model.DefaultPsi0Value;
    if (otu3) {
        psi[mlOtuH] = 254;
    } else if (model.ValidLayers.Contains(mlOdtu)) {
        // The ODTU test must precede the PRBS test: modes 12 and 14 have a PRBS client too and
        // would otherwise get 254 in place of 33.
        psi[mlOtuH] = 33;
        psi[mlOduL] = model.LoType == mtOdu2e ? 3 : 7;
    } else if (model.ClientType == mcPRBS) {
        psi[mlOtuH] = 254;
    } else if (model.ClientType == mc100GbE) {
        psi[mlOtuH] = 7;
    }
    return model;
}

// The models of all modes, made once; the running mode picks one per call.
const TLayerModel &ModelOf(int mode)
{
    // A function-local static is initialised once, even with several threads calling, and the
    // references handed out stay valid until the program ends.
    static const std::array<TLayerModel, framework::kStartupModeCount> models = [] {
        std::array<TLayerModel, framework::kStartupModeCount> all;
        for (int m = 0; m < framework::kStartupModeCount; ++m)
            all[static_cast<std::size_t>(m)] = BuildLayerModel(m);
        return all;
    }();
    // Catches negative and too large modes before they are used as an index; mode 0 is OTU4 with a
    // PRBS client.
    if (mode < 0 || mode >= framework::kStartupModeCount)
        mode = 0; // the fallback model
    return models[static_cast<std::size_t>(mode)];
}

const TLayerModel &Model()
{
    return ModelOf(framework::RunningStartupMode());
}

} // namespace

TLayerModel LayerModelOf(int mode)
{
    return ModelOf(mode);
}

TMappingLayers GetValidLayers()
{
    return Model().ValidLayers;
}

bool IsLayerValid(std::uint8_t layer)
{
    // The bound is tested first, so a raw number beyond the enum is neither cast nor looked up.
    return layer < kMappingLayerCount && Model().ValidLayers.Contains(static_cast<TMappingLayer>(layer));
}

void GetLayerName(std::uint8_t layer, std::string &name)
{
    name = layer < kMappingLayerCount ? Model().LayerNames[layer] : std::string();
}

TMappingOtuType GetOtuType()
{
    return Model().OtuType;
}

TMappingLoType GetLoType()
{
    return Model().LoType;
}

TMappingClientType GetClientType()
{
    return Model().ClientType;
}

bool IsEthernetClient()
{
    const TMappingClientType client = GetClientType();
    return client == mc100GbE || client == mc10GbE || client == mc1GbE;
}

bool IsPrbsClient()
{
    return GetClientType() == mcPRBS;
}

bool IsHoOnlyMode()
{
    // Goes by mode number, not by layers: mode 10 has no ODTU layer either, yet gives false.
    const int mode = framework::RunningStartupMode();
    return mode == 1 || mode == 6;
}

int GetTpCount()
{
    return Model().TpCount;
}

int GetTsCount()
{
    return Model().TsCount;
}

std::uint8_t GetDefaultPsi0Value(std::uint8_t layer)
{
    return layer < kMappingLayerCount ? Model().DefaultPsi0Value[layer] : 0;
}

long double ClientLineRate()
{
    switch (GetClientType()) {
    case mc100GbE:
        return 1e11L;
    case mc10GbE:
        return 1e10L;
    case mc1GbE:
        return 1e9L;
    default:
        // Without an Ethernet client the rate is 0, so a caller that divides by it must check
        // first.
        return 0;
    }
}

std::int64_t ClientMaxGapBytes()
{
    switch (GetClientType()) {
    case mc100GbE:
        // Even the smallest Ethernet limit here exceeds 32 bits, so callers must keep the result
        // in 64.
        return 1500017328128;
    case mc10GbE:
        return 150000107520;
    case mc1GbE:
        return 15000010752;
    default:
        return 12;
    }
}

int ClientMinGapBytes(int frame_size)
{
    // The limit itself still counts as short: on 100GbE 16000 gives 9 and 16001 gives 10. Other
    // clients get 9 at any size.
    return GetClientType() == mc100GbE && frame_size > 16000 ? 10 : 9;
}

std::int64_t ClientMaxFrameCount()
{
    switch (GetClientType()) {
    case mc100GbE:
        // The shift needs the 64-bit one, as a plain int would overflow. The result is 2^40 - 1,
        // or 1099511627775.
        return (std::int64_t{1} << 40) - 1;
    case mc10GbE:
        return (std::int64_t{1} << 37) - 1;
    case mc1GbE:
        return (std::int64_t{1} << 34) - 1;
    default:
        return 1;
    }
}

void HexByteEditMask(std::string &mask)
{
    mask = ">AA";
}

void FilterHexKey(char &key)
{
    if (!framework::TIntParameter::IsValidChar(key, framework::fpHex, false))
        key = '\0';
}

void NormaliseHexByte(std::string &text, bool &valid)
{
    // The cast matters because isspace is undefined for negative char values.
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    text = text.substr(first, last - first);
    // Pads on the left: " a " becomes "0a" and an empty text becomes "00", both valid. "123" is
    // left as it is and fails the length test below, so `text` may be changed even when `valid`
    // ends up false.
    if (text.size() < 2)
        text.insert(0, 2 - text.size(), '0');
    valid = text.size() == 2 && std::isxdigit(static_cast<unsigned char>(text[0])) != 0 &&
            std::isxdigit(static_cast<unsigned char>(text[1])) != 0;
}

} // namespace otn
