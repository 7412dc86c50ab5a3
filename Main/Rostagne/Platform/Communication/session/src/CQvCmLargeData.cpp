// Large data over the main port: command 0x0501 in chunks of at most 1024
// bytes, with progress reports, cancel between chunks and the unit's status.
#include "session/CQvCmConnection.h"
#include "session/CQvCmTransferThread.h"

#include "CmFramePair.h"
#include "CmHexDump.h"
#include "codec/Frame.h"

#include "QvText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace
{

constexpr uint32_t kChunk = static_cast<uint32_t>(cmframe::kLargeChunkMax);

// Two combinations of direction and kind give dwSize in bits, which are rounded up to whole bytes:
// 17 bits make 17 / 8 = 2, plus 1 for the remainder, so 3 bytes.
uint32_t TotalBytes(const QVLARGEDATAREQUEST &r)
{
    const bool bits = (r.dwDirection == 1 && r.dwKind == 5) || (r.dwDirection == 0 && r.dwKind == 1);
    if (!bits)
        return r.dwSize;
    return r.dwSize / 8 + (r.dwSize % 8 != 0 ? 1 : 0);
}

// Model names compare without case, within the record's 11 bytes.
bool SameModel(const char *name, const char *model)
{
    return qvtext::EqualNoCaseBounded(name, model, 11);
}

// The start frame of a write or a read: module, channel, phase, kind, the
// size field as given and the data type; a read appends its parameters.
CmFramePair StartFrames(const QVLARGEDATAREQUEST &request, cmframe::CmForm form, uint16_t phase,
                        const CQvEndian &endian)
{
    CmFramePair frames = CmFramePair::ForForm(form, endian);
    CmByteWriter w = frames.Body();
    w.U16(static_cast<uint16_t>(request.dwModuleNumber))
        .U16(static_cast<uint16_t>(request.dwChannelNumber))
        .U16(phase)
        .U16(static_cast<uint16_t>(request.dwKind))
        .U32(request.dwSize)
        .U16(static_cast<uint16_t>(request.dwDataType));
    // The two parameters travel as one 64-bit value with dwParam2 in the upper half, so its byte
    // order follows the link as a whole.
    if (form == cmframe::CmForm::LargeReadStart)
        w.U64(static_cast<uint64_t>(request.dwParam2) << 32 | request.dwParam1);
    return frames;
}

// Status word of a write reply: 0 accepted.
uint16_t WriteStatus(const CmFramePair &frames)
{
    return frames.Reply().Seek(20).U16();
}

bool Cancelled(port::Event &cancel)
{
    // A wait of 0 only polls the event, so checking for a cancel does not slow the transfer.
    return cancel.wait(0) == port::WaitResult::Signalled;
}

} // namespace

// Delivers one report and, when a worker is given, releases the request as the worker's current
// one. Pass the worker only with the final report.
void CQvCmConnection::ReportTransfer(QVLARGEDATAREQUEST *request, int result, uint32_t total, uint32_t done,
                                     CQvCmTransferThread *worker)
{
    if (request->lpCallback != nullptr && (worker == nullptr || !worker->IsMuted(request)))
        request->lpCallback(request, result, total, done, request, request->dwUserValue);
    // This comes after the callback, so a Cancel or Stop waiting on the current request returns
    // only once its last report is over.
    if (worker != nullptr)
        worker->Finished(request);
}

// Decides whether the last chunk of a write gets the long receive timeout. Kind 5 does not get it.
bool CQvCmConnection::UseLongTimeout(const QVLARGEDATAREQUEST &request) const
{
    if (request.dwKind == 5)
        return false;
    const QVMODULEINFO *own = m_logicInfo.lpModuleInfo;
    // A connection with its own module info is judged by slot 70 or 71 and a module number from 1
    // to 16; the data type and slot table are then not consulted.
    if (own != nullptr)
        return (own->lSlotNumber == 70 || own->lSlotNumber == 71) && request.dwModuleNumber >= 1 &&
               request.dwModuleNumber <= 16;
    if (request.dwDataType != 0x0901 && request.dwDataType != 0x0902)
        return false;
    // The count is clamped to 0 to 16 before it is used as an index limit.
    const int slots = std::clamp(m_logicInfo.nSlotCount, 0, 16);
    for (int i = 0; i < slots; ++i) {
        const QVSLOTINFO *slot = m_logicInfo.aSlotInfo[i];
        // Empty slots and slots without module info are passed over; the model is compared only
        // for the slot the request addresses.
        if (slot == nullptr || slot->dwSlotID != request.dwModuleNumber || slot->lpModuleInfo == nullptr)
            continue;
        for (const char *model : kLongTimeoutModels)
            if (SameModel(slot->lpModuleInfo->szModuleName, model))
                return true;
    }
    return false;
}

void CQvCmConnection::LargeDataWrite(QVLARGEDATAREQUEST *request, CQvCmTransferThread *worker,
                                     port::Event &cancel)
{
    const CQvEndian &e = m_context.endian;
    const uint32_t total = TotalBytes(*request);
    const uint16_t module = static_cast<uint16_t>(request->dwModuleNumber);
    const uint16_t channel = static_cast<uint16_t>(request->dwChannelNumber);

    CmFramePair start = StartFrames(*request, cmframe::CmForm::LargeWriteStart, cmframe::kLargeWriteStart, e);

    // No keep-alive while the unit prepares the transfer.
    {
        // Once this lock has been held, no new keep-alive can get past the test in Exchange. One
        // that passed earlier finishes before the start frame goes out.
        port::CriticalSectionGuard g(m_keepAliveLock);
        m_keepAliveEnabled = 0;
    }
    int r = Exchange(start);
    {
        port::CriticalSectionGuard g(m_keepAliveLock);
        // Keep-alive comes back only if the socket survived; a failed exchange may have closed it,
        // and the flag must then stay down.
        if (m_socket.IsOpen())
            m_keepAliveEnabled = 1;
    }
    if (r != QV_OK) {
        ReportTransfer(request, r, total, 0, worker);
        return;
    }
    // The exchange can succeed while the unit still refuses the write, so the status word in the
    // reply is checked separately.
    if (WriteStatus(start) != 0) {
        ReportTransfer(request, QV_CM_UNIT_RESULT_1, total, 0, worker);
        return;
    }

    const auto *data = static_cast<const uint8_t *>(request->lpData);
    uint32_t done = 0;
    uint32_t sequence = 0;
    // A total of 0 skips the loop, and the write ends with success after the start frame alone.
    while (done < total) {
        std::this_thread::yield();
        ++sequence;
        uint8_t flag;
        uint32_t length;
        // A cancel is sent to the unit as an empty chunk with flag 2 and takes the next sequence
        // number.
        if (Cancelled(cancel)) {
            flag = 2;
            length = 0;
        } else if (done + kChunk < total) {
            // With 2500 bytes the chunks are 1024, 1024 and 452 with flags 1, 1 and 0. The strict
            // comparison makes 2048 bytes end in a full chunk with flag 0 instead of an extra
            // empty one.
            flag = 1;
            length = kChunk;
        } else {
            flag = 0;
            length = total - done;
        }
        CmFramePair chunk = CmFramePair::ForForm(cmframe::CmForm::LargeWriteChunk, e, 0, length);
        CmByteWriter w = chunk.Body();
        w.U16(module).U16(channel).U16(cmframe::kLargeWriteChunk).U32(sequence).U8(flag).U32(length);
        if (length > 0)
            w.Raw(data + done, length);
        // Only the closing chunk may wait longer; the others use the normal receive timeout.
        const bool longWait = flag == 0 && UseLongTimeout(*request);
        r = Exchange(chunk, longWait ? CmExchangeMode::LongWait : CmExchangeMode::Command);
        if (r != QV_OK) {
            ReportTransfer(request, r, total, done, worker);
            return;
        }
        if (WriteStatus(chunk) != 0) {
            ReportTransfer(request, QV_CM_UNIT_RESULT_1, total, done, worker);
            return;
        }
        // Cancellation is reported only after the unit has accepted the cancelling chunk; an error
        // on the way is reported in its place.
        if (flag == 2) {
            ReportTransfer(request, QV_CM_TRANSFER_CANCELLED, total, done, worker);
            return;
        }
        done += length;
        // The worker is passed as null because a progress report must not release the request.
        // That also turns off the mute check in ReportTransfer, so it is made here.
        if (worker == nullptr || !worker->IsMuted(request))
            ReportTransfer(request, QV_CM_TRANSFER_PROGRESS, total, done, nullptr);
    }
    ReportTransfer(request, QV_OK, total, done, worker);
}

void CQvCmConnection::LargeDataRead(QVLARGEDATAREQUEST *request, CQvCmTransferThread *worker,
                                    port::Event &cancel)
{
    const CQvEndian &e = m_context.endian;
    const uint32_t total = TotalBytes(*request);
    const uint16_t module = static_cast<uint16_t>(request->dwModuleNumber);
    const uint16_t channel = static_cast<uint16_t>(request->dwChannelNumber);

    CmFramePair start = StartFrames(*request, cmframe::CmForm::LargeReadStart, cmframe::kLargeReadStart, e);
    int r = Exchange(start);
    if (r != QV_OK) {
        ReportTransfer(request, r, total, 0, worker);
        return;
    }

    auto *data = static_cast<uint8_t *>(request->lpData);
    uint32_t done = 0;
    while (done < total) {
        const bool cancelling = Cancelled(cancel);
        // A cancel is noticed between chunks and replaces the next chunk request, so the unit is
        // told before the transfer ends.
        CmFramePair ask = CmFramePair::ForForm(
            cancelling ? cmframe::CmForm::LargeReadCancel : cmframe::CmForm::LargeReadChunk, e);
        ask.Body().U16(module).U16(channel).U16(cmframe::kLargeReadChunk).U16(cancelling ? 2 : 1);
        if (cancelling) {
            r = Exchange(ask);
            ClearKeepAliveCount();
            // If the cancel frame itself fails, that error is reported instead of the
            // cancellation.
            ReportTransfer(request, r != QV_OK ? r : QV_CM_TRANSFER_CANCELLED, total, done, worker);
            return;
        }
        uint32_t announced = 0;
        uint8_t more = 0;
        std::size_t got = 0;
        {
            // The chunk request and its data belong together: no other frame in between.
            port::CriticalSectionGuard exchange(m_exchangeLock);
            r = Exchange(ask);
            if (r != QV_OK) {
                ReportTransfer(request, r, total, done, worker);
                return;
            }
            CmByteReader rd = ask.Reply();
            more = rd.Seek(24).U8();
            announced = rd.U32();
            // The read is limited to the space left in the caller's buffer, whatever the unit
            // announces.
            const uint32_t n = std::min(announced, total - done);
            if (n > 0) {
                r = Receive(data + done, n, m_context.receiveTimeoutMs, got);
                if (r != QV_OK) {
                    ReportTransfer(request, r, total, done, worker);
                    return;
                }
                if (DebugOn()) {
                    LogDebug("DATARW(128byte) : " + CmHexDump(data + done, std::min<std::size_t>(got, 128)));
                }
            }
        }
        ClearKeepAliveCount();
        // This also catches a unit that announces too much: with 100 bytes left and 200 announced,
        // 100 are read and the transfer ends as a short receive.
        if (announced != got) {
            ReportTransfer(request, QV_CM_SHORT_RECEIVE, total, done, worker);
            return;
        }
        done += announced;
        // The unit decides when the data ends, so a read may succeed with fewer bytes than total;
        // done carries the real count.
        if (more == 0) {
            // The last chunk is in the buffer and counted in the final report.
            ReportTransfer(request, QV_OK, total, done, worker);
            return;
        }
        if (worker == nullptr || !worker->IsMuted(request))
            ReportTransfer(request, QV_CM_TRANSFER_PROGRESS, total, done, nullptr);
    }
    // Reached when the buffer is full though the unit still signals more, or when total was 0.
    ReportTransfer(request, QV_OK, total, done, worker);
}
