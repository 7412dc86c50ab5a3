// Helpers shared by the parameter tests.
#pragma once

#include "framework/ParamConv.h"
#include "framework/ParamKinds.h"

#include "port/numfmt.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace paramtest
{

// Sets the module byte order for one test and restores it.
class LinkOrder
{
  public:
    explicit LinkOrder(bool big_endian) : FSaved(framework::NeedSwap())
    {
        framework::SetNeedSwap(big_endian);
    }
    ~LinkOrder() { framework::SetNeedSwap(FSaved); }

  private:
    bool FSaved;
};

// Sets the process's number format for one test and restores the default.
class ScopedNumberFormat
{
  public:
    explicit ScopedNumberFormat(port::NumberFormat format) { port::setNumberFormat(format); }
    ~ScopedNumberFormat() { port::setNumberFormat({}); }
};

inline std::string Hex(const std::vector<std::uint8_t> &bytes)
{
    return framework::BytesToHex(bytes, " ");
}

inline std::vector<std::uint8_t> Bytes(const std::string &hex)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// The binary form in the given link order, as "00 FF" text.
inline std::string BinaryText(const framework::TParameter &p, bool big_endian)
{
    LinkOrder order(big_endian);
    framework::TMemoryStream s;
    p.WriteBinary(s);
    return Hex(s.Bytes());
}

// Reads the bytes into the parameter in the given link order.
inline void ReadBinaryText(framework::TParameter &p, const std::string &hex, bool big_endian)
{
    LinkOrder order(big_endian);
    framework::TMemoryStream s(Bytes(hex));
    p.ReadBinary(s);
}

enum class Err { None, Range, Convert, List, RunTime, Read };

// Runs `action`; returns which error it raised and stores its message.
inline Err Catch(const std::function<void()> &action, std::string &message)
{
    try {
        action();
        message.clear();
        return Err::None;
    } catch (const framework::EParamRangeError &e) {
        message = e.Message();
        return Err::Range;
    } catch (const framework::EParamConvertError &e) {
        message = e.Message();
        return Err::Convert;
    } catch (const framework::EParamListError &e) {
        message = e.Message();
        return Err::List;
    } catch (const framework::EConvertError &e) {
        message = e.Message();
        return Err::RunTime;
    } catch (const framework::EReadError &e) {
        message = e.Message();
        return Err::Read;
    }
}

enum class Form { Display, Save, Remote };

inline void SetForm(framework::TParameter &p, Form form, const std::string &text)
{
    switch (form) {
    case Form::Display:
        p.SetDisplayValue(text);
        break;
    case Form::Save:
        p.SetSaveValue(text);
        break;
    case Form::Remote:
        p.SetRemoteValue(text);
        break;
    }
}

using Factory = std::function<std::unique_ptr<framework::TParameter>()>;

// One value: its four forms (binary in both link orders).
struct FormsCase {
    const char *name;
    Factory make;
    const char *display;
    const char *save;
    const char *remote;
    const char *binary_big;
    const char *binary_little;
    // The remote form reads back (a string parameter takes remote text as
    // given: the command tree removes the quotes first).
    bool remote_reads_back = true;
};

// One text into one form: the display text afterwards, or the error with
// its exact message (the display text then stays as it was).
struct ParseCase {
    const char *name;
    Factory make;
    Form form;
    std::string text;
    Err error;
    std::string result; // display text after success, else the message
};

inline void CheckForms(const std::vector<FormsCase> &cases)
{
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto p = c.make();
        EXPECT_EQ(p->DisplayValue(), c.display);
        EXPECT_EQ(p->SaveValue(), c.save);
        EXPECT_EQ(p->RemoteValue(), c.remote);
        EXPECT_EQ(BinaryText(*p, true), c.binary_big);
        EXPECT_EQ(BinaryText(*p, false), c.binary_little);
        EXPECT_EQ(p->BinarySize() * 3 - 1, static_cast<int>(std::string(c.binary_big).size()));
        // Every form reads back into the same value, and so does the clone.
        for (bool big : {true, false}) {
            auto q = c.make();
            q->Reset();
            ReadBinaryText(*q, BinaryText(*p, big), big);
            EXPECT_EQ(q->DisplayValue(), c.display) << (big ? "big-endian" : "little-endian");
        }
        auto q = c.make();
        q->Reset();
        q->SetSaveValue(c.save);
        EXPECT_EQ(q->DisplayValue(), c.display) << "save form";
        q->Reset();
        q->SetRemoteValue(c.remote_reads_back ? c.remote : framework::UnquoteParamStr(c.remote));
        EXPECT_EQ(q->DisplayValue(), c.display) << "remote form";
        q->Reset();
        q->SetDisplayValue(c.display);
        EXPECT_EQ(q->SaveValue(), c.save) << "display form";
        auto clone = p->Clone();
        EXPECT_EQ(clone->ID(), p->ID());
        EXPECT_EQ(clone->Title(), p->Title());
        EXPECT_EQ(clone->Flags(), p->Flags());
        EXPECT_EQ(clone->Owner(), nullptr);
        EXPECT_EQ(clone->SaveValue(), c.save);
        EXPECT_EQ(BinaryText(*clone, true), c.binary_big);
    }
}

inline void CheckParses(const std::vector<ParseCase> &cases)
{
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " <- \"" + c.text + "\"");
        auto p = c.make();
        const std::string before = p->DisplayValue();
        std::string message;
        Err err = Catch([&] { SetForm(*p, c.form, c.text); }, message);
        EXPECT_EQ(err, c.error) << message;
        if (c.error == Err::None) {
            EXPECT_EQ(p->DisplayValue(), c.result);
        } else {
            EXPECT_EQ(message, c.result);
            EXPECT_EQ(p->DisplayValue(), before) << "a refused text must keep the value";
        }
    }
}

} // namespace paramtest
