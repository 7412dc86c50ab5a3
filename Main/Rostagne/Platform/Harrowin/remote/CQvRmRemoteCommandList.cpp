// Splitting one remote program message into its units.
#include "CQvRmRemoteCommandList.h"

#include "QvText.h"

// Cutting at the first space keeps colons in the parameters out of the search: "MMEM:REC A:B"
// gives "MMEM:", not "MMEM:REC A:".
std::string CQvRmSCPICommand::GetPath() const
{
    const std::string header = m_text.substr(0, m_text.find(' '));
    const std::size_t colon = header.rfind(':');
    return colon == std::string::npos ? std::string() : header.substr(0, colon + 1);
}

void CQvRmRemoteCommandList::Split(const char *message, const std::string &pathContext)
{
    m_units.clear();
    if (message == nullptr)
        return;

    // One kind for the whole message: a message that starts with a common
    // command is native throughout.
    const std::string lead = qvtext::Trim(message);
    const bool scpi = !lead.empty() && lead[0] != '*';

    std::vector<std::string> texts;
    std::string current;
    char quote = '\0';
    for (const char *p = message; *p != '\0' && *p != '\r' && *p != '\n'; ++p) {
        const char c = *p;
        // Inside quotes only the same quote character ends the quote, so 'a"b;c' stays in one
        // piece. A quote left open takes in the rest of the line, semicolons included.
        if (quote != '\0') {
            if (c == quote)
                quote = '\0';
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            texts.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    texts.push_back(current);

    for (const std::string &raw : texts) {
        std::string text = qvtext::Trim(raw);
        // Empty pieces are dropped, so ";;" or a trailing ";" adds no unit.
        if (text.empty())
            continue;
        if (!scpi) {
            m_units.push_back(std::make_unique<CQvRmNativeCommand>(std::move(text)));
            continue;
        }
        auto unit = std::make_unique<CQvRmSCPICommand>(std::move(text));
        // AddPath rewrites the unit's text, so the next unit inherits the path in turn: "MMEM:REC
        // x;STOR y;CAT?" becomes "MMEM:REC x", "MMEM:STOR y" and "MMEM:CAT?". Only the first unit
        // uses pathContext.
        if (unit->GetPath().empty()) {
            if (m_units.empty())
                unit->AddPath(pathContext);
            else if (m_units.back()->GetKind() == CQvRmRemoteCommand::SCPI)
                unit->AddPath(static_cast<const CQvRmSCPICommand &>(*m_units.back()).GetPath());
        }
        m_units.push_back(std::move(unit));
    }
}
