/*
 * Keeps a table of numbered texts for each module, all behind one lock, and looks a text up by
 * module and id. The store is made on first use, so tables can be registered while other files'
 * static objects are still being built.
 */
#include "QvResource.h"

#include <map>
#include <mutex>

namespace
{

struct Tables {
    std::mutex lock;
    std::map<HINSTANCE, std::map<int, std::string>> modules;
    HINSTANCE current = nullptr;
};

Tables &tables()
{
    static Tables t;
    return t;
}

} // namespace

void QvRegisterStringTable(HINSTANCE module, const QVSTRINGENTRY *entries, unsigned count)
{
    std::map<int, std::string> table;
    // Null entries give an empty table, a null text becomes an empty one, and of two rows with the
    // same id the later wins.
    for (unsigned i = 0; entries != nullptr && i < count; ++i)
        table[entries[i].nID] = entries[i].lpszText != nullptr ? entries[i].lpszText : "";
    Tables &t = tables();
    std::lock_guard<std::mutex> guard(t.lock);
    t.modules[module] = std::move(table);
}

void QvUnregisterStringTable(HINSTANCE module)
{
    Tables &t = tables();
    std::lock_guard<std::mutex> guard(t.lock);
    t.modules.erase(module);
}

HINSTANCE QvSetResourceModule(HINSTANCE module)
{
    Tables &t = tables();
    std::lock_guard<std::mutex> guard(t.lock);
    HINSTANCE previous = t.current;
    t.current = module;
    return previous;
}

HINSTANCE QvGetResourceModule()
{
    Tables &t = tables();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.current;
}

std::string QvLoadString(HINSTANCE from, int id)
{
    Tables &t = tables();
    std::lock_guard<std::mutex> guard(t.lock);
    // A null module means the current one, which is itself null until set; a table registered
    // under null then answers.
    auto module = t.modules.find(from != nullptr ? from : t.current);
    if (module == t.modules.end())
        return std::string();
    auto text = module->second.find(id);
    return text == module->second.end() ? std::string() : text->second;
}
