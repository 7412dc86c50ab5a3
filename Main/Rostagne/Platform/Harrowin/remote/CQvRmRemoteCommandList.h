// One remote program message split into its units: at ";" outside quotes,
// each unit without a header path of its own given the path of the SCPI
// unit before it (or the path carried from the previous message).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CQvRmRemoteCommand
{
  public:
    enum : uint32_t { SCPI = 1, NATIVE = 2 };
    CQvRmRemoteCommand(uint32_t kind, std::string text) : m_kind(kind), m_text(std::move(text)) {}
    virtual ~CQvRmRemoteCommand() = default;
    uint32_t GetKind() const { return m_kind; }
    const std::string &GetText() const { return m_text; }

  protected:
    uint32_t m_kind;
    std::string m_text; // trimmed of white space at both ends
};

class CQvRmSCPICommand : public CQvRmRemoteCommand
{
  public:
    explicit CQvRmSCPICommand(std::string text) : CQvRmRemoteCommand(SCPI, std::move(text)) {}
    // The header up to and including its last ":" ("" without one).
    std::string GetPath() const;
    void AddPath(const std::string &path) { m_text = path + m_text; }
};

class CQvRmNativeCommand : public CQvRmRemoteCommand
{
  public:
    explicit CQvRmNativeCommand(std::string text) : CQvRmRemoteCommand(NATIVE, std::move(text)) {}
};

class CQvRmRemoteCommandList
{
  public:
    CQvRmRemoteCommandList() = default;
    virtual ~CQvRmRemoteCommandList() = default;

    void Split(const char *message, const std::string &pathContext);
    std::size_t GetCount() const { return m_units.size(); }
    const CQvRmRemoteCommand *GetAt(std::size_t index) const { return m_units[index].get(); }

  private:
    std::vector<std::unique_ptr<CQvRmRemoteCommand>> m_units;
};
