// A request and the response it expects, sized from the codec's command
// table, with both headers written: the one place where the session turns a
// command into frame lengths.
#pragma once

#include "codec/ByteIo.h"
#include "codec/Frame.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CmFramePair
{
  public:
    // n items or the data sum Σ, where the command's rule counts them.
    static CmFramePair ForCommand(uint32_t command, const CQvEndian &endian, std::size_t items = 0,
                                  std::size_t dataSum = 0)
    {
        return CmFramePair(command, cmframe::RequestLength(command, items, dataSum),
                           cmframe::ResponseLength(command, items, dataSum), endian);
    }
    static CmFramePair ForForm(cmframe::CmForm form, const CQvEndian &endian, std::size_t items = 0,
                               std::size_t dataSum = 0)
    {
        return CmFramePair(cmframe::FindForm(form).command, cmframe::RequestLength(form, items, dataSum),
                           cmframe::ResponseLength(form, items, dataSum), endian);
    }

    // A writer at the start of the request body.
    CmByteWriter Body()
    {
        CmByteWriter w(request, m_endian);
        w.Seek(cmframe::kRequestHeaderSize);
        return w;
    }
    // A reader at the start of the response body.
    CmByteReader Reply() const
    {
        CmByteReader r(response, m_endian);
        r.Seek(cmframe::kResponseHeaderSize);
        return r;
    }

    std::vector<uint8_t> request;
    std::vector<uint8_t> response;

  private:
    CmFramePair(uint32_t command, std::size_t requestLength, std::size_t responseLength,
                const CQvEndian &endian)
        : request(requestLength), response(responseLength), m_endian(endian)
    {
        cmframe::MakeRequestHeader(request, command, requestLength, endian);
        cmframe::MakeResponseHeader(response, command, responseLength, endian);
    }

    const CQvEndian &m_endian;
};
