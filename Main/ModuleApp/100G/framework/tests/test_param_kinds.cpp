/*
 * Tests real, list, boolean, MAC address and string parameters in the text and byte forms they are
 * written to and read from. Small factory functions return closures that build a parameter already
 * holding a chosen value, and tables hand those closures to CheckForms for writing and CheckParses
 * for reading. A forms row gives the display, save and remote texts, then the bytes with the
 * high-order byte first and with the low-order byte first. Range changes, cloning, item editing
 * and text cutting are tested on parameters made in the test body, where Catch turns an exception
 * into an Err code and a message.
 */
#include "ParamTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace framework;
using namespace paramtest;

namespace
{

// Returns a closure rather than a parameter, so a table row can build its own instance when it
// needs one. The captures are copies and stay valid after this function has returned.
Factory Real(double min, double max, int precision, double value)
{
    return [=] {
        // The default is 0 when the range contains it and the lower limit otherwise: -10 to 10
        // gives 0, while 5 to 10 would give 5.
        auto p = std::make_unique<TRealParameter>(3, "Skew", 0.0 >= min && 0.0 <= max ? 0.0 : min, min, max,
                                                  precision, 0);
        p->SetValue(value);
        return std::unique_ptr<TParameter>(std::move(p));
    };
}

TEST(RealParameter, ValueForms)
{
    // Precision affects the texts only. -2.25 lies exactly between two one-decimal values and
    // prints as -2.2, the even last digit, but its bytes C0 02 still hold the full -2.25.
    CheckForms({
        {"precision 3", Real(-10, 10, 3, 1.5), "1.500", "1.500", "1.500", "3F F8 00 00 00 00 00 00",
         "00 00 00 00 00 00 F8 3F"},
        {"negative", Real(-10, 10, 1, -2.25), "-2.2", "-2.2", "-2.2", "C0 02 00 00 00 00 00 00",
         "00 00 00 00 00 00 02 C0"},
        {"no decimals", Real(0, 1e6, 0, 819), "819", "819", "819", "40 89 98 00 00 00 00 00",
         "00 00 00 00 00 98 89 40"},
    });
}

TEST(RealParameter, TextsIntoValues)
{
    auto p = Real(-10, 10, 3, 1.5);
    // The last column is the display text after a successful parse, or the error message after a
    // failed one. The limits belong to the range, so -10 is accepted while 11 is refused. Display
    // errors carry the parameter name in front; the remote conversion error has its own wording
    // without the name.
    CheckParses({
        {"display", p, Form::Display, "2.25", Err::None, "2.250"},
        {"display exponent", p, Form::Display, "1e-1", Err::None, "0.100"},
        {"display letters", p, Form::Display, "abc", Err::Convert, "Skew: invalid value \"abc\""},
        {"display comma", p, Form::Display, "2,5", Err::Convert, "Skew: invalid value \"2,5\""},
        {"display over", p, Form::Display, "11", Err::Range,
         "Skew: the specified value 11.000 is out of range"},
        {"display bound", p, Form::Display, "-10", Err::None, "-10.000"},
        {"save is the display form", p, Form::Save, "3.5", Err::None, "3.500"},
        {"remote", p, Form::Remote, "-7.125", Err::None, "-7.125"},
        {"remote error passes unchanged", p, Form::Remote, "x", Err::RunTime,
         "'x' is not a valid floating point value"},
        {"remote nan", p, Form::Remote, "nan", Err::RunTime, "'nan' is not a valid floating point value"},
    });
}

TEST(RealParameter, GroupedDisplayUsesTheProcessFormat)
{
    // Here the comma is the decimal sign and the point groups thousands. The object has to stay in
    // scope while the display texts below are read and written.
    ScopedNumberFormat format({',', "."});
    TRealParameter p(1, "Rate", 0, 0, 1e7, 2, 0);
    p.SetDisplayValue("1.234.567,5");
    EXPECT_EQ(p.Value(), 1234567.5);
    EXPECT_EQ(p.DisplayValue(), "1.234.567,50");
    EXPECT_EQ(p.RemoteValue(), "1234567.50"); // remote texts keep the point
    // The widest value is 1e7: "10.000.000,00" has 13 characters with grouping, and "10000000,00"
    // has 11 without.
    EXPECT_EQ(p.GetDigits(true), 13);
    EXPECT_EQ(p.GetDigits(false), 11);
}

TEST(RealParameter, RangeNanDigitsAndClone)
{
    TRealParameter p(3856, "Skew (ns)", 0, 0, 819.2, 3, pfNoSet);
    // No step has been set yet, so it follows from the precision: three decimals give 0.001.
    EXPECT_DOUBLE_EQ(p.StepValue(), 0.001);
    std::string message;
    // A NaN from the module is refused like any value outside the range.
    EXPECT_EQ(Catch([&] { ReadBinaryText(p, "7F F8 00 00 00 00 00 00", true); }, message), Err::Range);
    EXPECT_EQ(message, "Skew (ns): the specified value NAN is out of range");
    // Reversed limits and a NaN limit are both refused, and the old range stays in force, as the
    // maximum of 819.2 shows afterwards.
    EXPECT_EQ(Catch([&] { p.SetRange(5, 1); }, message), Err::Range);
    EXPECT_EQ(message, "Skew (ns): The specified range (5.000, 1.000) is invalid");
    EXPECT_EQ(Catch([&] { p.SetRange(std::nan(""), 1); }, message), Err::Range);
    EXPECT_EQ(p.MaxValue(), 819.2);
    // An accepted range change moves the held value to the nearest limit instead of failing: 500
    // drops to 100 under 0 to 100, then 100 rises to 200 under 200 to 300.
    p.SetValue(500);
    p.SetRange(0, 100);
    EXPECT_EQ(p.Value(), 100);
    p.SetRange(200, 300);
    EXPECT_EQ(p.Value(), 200);

    EXPECT_EQ(p.GetDigits(false), 7); // "300" + ".000"
    // The sign counts as a character: "-10.000" needs seven. In the next case, with no decimals,
    // the sign and one digit make two.
    EXPECT_EQ(TRealParameter(1, "T", 0, -10, 10, 3, 0).GetDigits(false), 7);
    EXPECT_EQ(TRealParameter(1, "T", 0, -0.5, 0.5, 0, 0).GetDigits(false), 2);
    // A minus sign is only a valid character when the range reaches below zero; p now runs from
    // 200 to 300 and refuses it.
    EXPECT_TRUE(TRealParameter(1, "T", 0, -1, 1, 1, 0).IsValidChar('-'));
    EXPECT_FALSE(p.IsValidChar('-'));
    EXPECT_TRUE(p.IsValidChar('.'));

    // This step differs from the 0.001 that precision 3 would give, so the clone can only match it
    // by copying the stored step.
    p.SetStepValue(0.19393939393939394);
    auto c = p.Clone();
    auto &q = dynamic_cast<TRealParameter &>(*c);
    EXPECT_EQ(q.Value(), 200);
    EXPECT_EQ(q.MinValue(), 200);
    EXPECT_EQ(q.MaxValue(), 300);
    EXPECT_EQ(q.Precision(), 3);
    EXPECT_EQ(q.StepValue(), 0.19393939393939394);
    EXPECT_EQ(q.Flags(), pfNoSet);
    q.Reset();
    EXPECT_EQ(q.Value(), 0); // the default is not range-checked
}

// Each item is written as "display text|mnemonic", and size is the number of bytes in the binary
// form.
Factory Clock(int index, int size = 4)
{
    return [=] {
        // The item list needs its type spelled out, because make_unique cannot deduce a type from
        // a bare braced list.
        auto p = std::make_unique<TListParameter>(
            128, "Clock", std::initializer_list<std::string>{"Internal|INTERNAL", "10 MHz Input|INPUT_10MHZ"},
            0, size, 0);
        p->SetSelectedIndex(index);
        return std::unique_ptr<TParameter>(std::move(p));
    };
}

TEST(ListParameter, ValueForms)
{
    // Only the width of the bytes depends on size: index 1 is one byte 01, or seven zero bytes and
    // 01 with the high-order byte first.
    CheckForms({
        {"first item", Clock(0), "Internal", "Internal", "INTERNAL", "00 00 00 00", "00 00 00 00"},
        {"second item", Clock(1), "10 MHz Input", "10 MHz Input", "INPUT_10MHZ", "00 00 00 01",
         "01 00 00 00"},
        {"one byte", Clock(1, 1), "10 MHz Input", "10 MHz Input", "INPUT_10MHZ", "01", "01"},
        {"eight bytes", Clock(1, 8), "10 MHz Input", "10 MHz Input", "INPUT_10MHZ", "00 00 00 00 00 00 00 01",
         "01 00 00 00 00 00 00 00"},
    });
}

TEST(ListParameter, TextsIntoValues)
{
    auto p = Clock(0);
    // Display text has to match an item's text, in any case, and a mnemonic is refused there.
    // Remote text matches the mnemonic in any case, with or without its underscore, but a mere
    // beginning such as "INPUT" is not enough. The lower-case remote row starts from item 1, since
    // its result is item 0 and a parse that did nothing would otherwise pass.
    CheckParses({
        {"display ignores case", p, Form::Display, "10 mhz input", Err::None, "10 MHz Input"},
        {"display unknown", p, Form::Display, "External", Err::List, "Clock: invalid value \"External\""},
        {"display is not a mnemonic", p, Form::Display, "INPUT_10MHZ", Err::List,
         "Clock: invalid value \"INPUT_10MHZ\""},
        {"save", p, Form::Save, "10 MHz Input", Err::None, "10 MHz Input"},
        {"remote lower case", Clock(1), Form::Remote, "internal", Err::None, "Internal"},
        {"remote mnemonic", p, Form::Remote, "INPUT_10MHZ", Err::None, "10 MHz Input"},
        {"remote short form", p, Form::Remote, "INPUT10MHZ", Err::None, "10 MHz Input"},
        {"remote short form any case", p, Form::Remote, "input10mhz", Err::None, "10 MHz Input"},
        {"remote partial", p, Form::Remote, "INPUT", Err::List, "Clock: invalid value \"INPUT\""},
        {"remote item text", p, Form::Remote, "Internal", Err::None, "Internal"},
    });
}

TEST(ListParameter, SelectionAndBinaryErrorsKeepTheSelection)
{
    TListParameter p(5, "Mode", {"A|AA", "B|BB", "C|CC"}, 1, 2, 0);
    std::string message;
    EXPECT_EQ(Catch([&] { p.SetSelectedIndex(3); }, message), Err::List);
    EXPECT_EQ(message, "Mode: the specified value 3 is out of range");
    EXPECT_EQ(Catch([&] { p.SetSelectedIndex(-1); }, message), Err::List);
    EXPECT_EQ(message, "Mode: the specified value -1 is out of range");
    // Read with the high-order byte first, "00 05" is the value 5. The items here have the values
    // 0 to 2, so nothing matches and the selection stays at 1.
    EXPECT_EQ(Catch([&] { ReadBinaryText(p, "00 05", true); }, message), Err::List);
    EXPECT_EQ(message, "Mode: the specified value 5 is out of range");
    EXPECT_EQ(p.SelectedIndex(), 1);
    // With the low-order byte first, "02 00" is 2, which selects the last item.
    ReadBinaryText(p, "02 00", false);
    EXPECT_EQ(p.SelectedIndex(), 2);
}

TEST(ListParameter, ItemValuesEnableBitsAndEditing)
{
    TListParameter p(5, "Rate", {"Low|LOW", "High", "Auto|AUTO"}, 0, 4, 0);
    EXPECT_EQ(p.ItemMnemonic(1), "High"); // no "|": the text is its own mnemonic
    EXPECT_EQ(p.ItemValue(2), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(p.ItemEnabled(i));
    // An index without an item reads as disabled; adding an item at that index turns it on.
    EXPECT_FALSE(p.ItemEnabled(3));

    // AddItem returns the position of the new item. Its value is separate from that position: here
    // position 3 has the value 40.
    EXPECT_EQ(p.AddItem("Fixed|FIXED", 40), 3);
    EXPECT_EQ(p.AddItem("Last|LAST", -1), 4); // own position
    EXPECT_EQ(p.ItemValue(4), 4);
    EXPECT_TRUE(p.ItemEnabled(4));
    EXPECT_EQ(p.IndexOfValue(40), 3);
    EXPECT_EQ(p.IndexOfValue(41), -1);
    p.SelectValue(40);
    EXPECT_EQ(p.SelectedIndex(), 3);
    EXPECT_EQ(p.SelectedValue(), 40);
    p.SelectValue(41); // no such item: nothing happens
    EXPECT_EQ(p.SelectedIndex(), 3);
    // The bytes hold the item's value, not its index: 40 is hexadecimal 28, although index 3 is
    // selected.
    EXPECT_EQ(BinaryText(p, true), "00 00 00 28");

    // A disabled item can still be chosen by remote text.
    p.SetItemEnabled(2, false);
    EXPECT_FALSE(p.ItemEnabled(2));
    p.SetRemoteValue("auto");
    EXPECT_EQ(p.SelectedIndex(), 2);
    EXPECT_EQ(p.FindMnemonic("nothing"), -1);

    // Clearing removes the items but keeps the selected index. Index 2 then points at nothing, so
    // asking for the display text throws until items are added again.
    p.ClearItems();
    EXPECT_EQ(p.ListCount(), 0);
    EXPECT_FALSE(p.ItemEnabled(2)); // enable bits are left as they were
    EXPECT_TRUE(p.ItemEnabled(4));
    EXPECT_EQ(p.SelectedIndex(), 2);
    EXPECT_THROW(p.DisplayValue(), EListError);
    EXPECT_EQ(p.AddItem("New|NEW", -1), 0);
    EXPECT_TRUE(p.ItemEnabled(0));
    EXPECT_THROW(p.ItemValue(1), EListError);
    try {
        p.ListItem(7);
    } catch (const EListError &e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (7)");
    }
}

TEST(ListParameter, NegativeItemValuesComeBackFromFourBytesOn)
{
    // -1 is written in two bytes as FF FF and reads back as 65535, which matches no item. From
    // four bytes on, the low 32 bits are all ones and give -1 again.
    for (int size : {2, 4, 8}) {
        TListParameter p(5, "Offset", {"Minus|MINUS", "Plus|PLUS"}, 1, size, 0);
        p.SetItemValue(0, -1);
        p.SetSelectedIndex(0);
        const std::string bytes = BinaryText(p, true);
        // Selecting the other item first makes sure that index 0 afterwards comes from the bytes
        // and not from the earlier selection.
        p.SetSelectedIndex(1);
        std::string message;
        Err err = Catch([&] { ReadBinaryText(p, bytes, true); }, message);
        if (size >= 4) {
            EXPECT_EQ(err, Err::None) << size;
            EXPECT_EQ(p.SelectedIndex(), 0);
        } else {
            EXPECT_EQ(err, Err::List);
            EXPECT_EQ(message, "Offset: the specified value 65535 is out of range");
        }
    }
    // In eight bytes a negative value fills only the low four; the upper four are zero rather than
    // a sign extension.
    TListParameter p(5, "Offset", {"Minus|MINUS"}, 0, 8, 0);
    p.SetItemValue(0, -1);
    EXPECT_EQ(BinaryText(p, true), "00 00 00 00 FF FF FF FF");
}

TEST(ListParameter, CloneCopiesItemsAndBits)
{
    TListParameter p(5, "Rate", {"Low|LOW", "High|HIGH"}, 1, 2, pfNoPrint);
    // The enable bit, item value and selection are changed after construction, so a clone rebuilt
    // from the constructor arguments alone would fail the checks below.
    p.SetItemEnabled(0, false);
    p.SetItemValue(1, 9);
    p.SetSelectedIndex(0);
    auto c = p.Clone();
    auto &q = dynamic_cast<TListParameter &>(*c);
    EXPECT_EQ(q.ListCount(), 2);
    EXPECT_EQ(q.ListItem(1), "High");
    EXPECT_EQ(q.ItemMnemonic(1), "HIGH");
    EXPECT_EQ(q.ItemValue(1), 9);
    EXPECT_FALSE(q.ItemEnabled(0));
    EXPECT_EQ(q.SelectedIndex(), 0);
    EXPECT_EQ(q.DefaultIndex(), 1);
    EXPECT_EQ(q.BinSize(), 2);
    EXPECT_EQ(q.Flags(), pfNoPrint);
    // The reset returns the clone to its copied default, index 1, while the original stays at 0,
    // so the two share no selection.
    q.Reset();
    EXPECT_EQ(q.SelectedIndex(), 1);
    EXPECT_EQ(p.SelectedIndex(), 0);
}

// The default is off, so a true value has to come from SetBoolValue.
Factory Bool(bool value, int size = 1)
{
    return [=] {
        auto p = std::make_unique<TBoolParameter>(3858, "Allow to Overlap", 0, size, 0);
        p->SetBoolValue(value);
        return std::unique_ptr<TParameter>(std::move(p));
    };
}

TEST(BoolParameter, ValueForms)
{
    // The display and save forms use the words Off and On, the remote form the digits 0 and 1.
    CheckForms({
        {"off", Bool(false), "Off", "Off", "0", "00", "00"},
        {"on", Bool(true), "On", "On", "1", "01", "01"},
        {"on in eight bytes", Bool(true, 8), "On", "On", "1", "00 00 00 00 00 00 00 01",
         "01 00 00 00 00 00 00 00"},
    });
}

TEST(BoolParameter, TextsIntoValues)
{
    // Each successful row starts from the opposite state, because a parse that changed nothing
    // would otherwise look correct.
    auto off = Bool(false);
    auto on = Bool(true);
    // Remote text takes on, off, 1 and 0, and its error message leaves out the parameter name.
    // Display text is looked up among the items Off and On, so "1" fails there with the list
    // error.
    CheckParses({
        {"remote on", off, Form::Remote, "on", Err::None, "On"},
        {"remote 1", off, Form::Remote, "1", Err::None, "On"},
        {"remote OFF", on, Form::Remote, "OFF", Err::None, "Off"},
        {"remote 0", on, Form::Remote, "0", Err::None, "Off"},
        {"remote TRUE", off, Form::Remote, "TRUE", Err::RunTime, "\"TRUE\" is not a valid boolean parameter"},
        {"remote 2", off, Form::Remote, "2", Err::RunTime, "\"2\" is not a valid boolean parameter"},
        {"display any case", off, Form::Display, "oN", Err::None, "On"},
        {"display 1 is not an item", off, Form::Display, "1", Err::List,
         "Allow to Overlap: invalid value \"1\""},
    });
}

TEST(BoolParameter, CloneIsABoolean)
{
    TBoolParameter p(1, "Flag", 1, 1, pfNoReset);
    auto c = p.Clone();
    auto *q = dynamic_cast<TBoolParameter *>(c.get());
    // A clone that came back as a more general kind would make the cast null; the test has to stop
    // here before q is used.
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->BoolValue());
    EXPECT_EQ(q->RemoteValue(), "1");
    EXPECT_EQ(q->Flags(), pfNoReset);
}

// The closure keeps only the pointer, so the text must outlive it; the callers pass literals,
// which do. The address goes through the display parser and therefore needs plain digits without
// blanks.
Factory Mac(const char *address)
{
    return [=] {
        auto p = std::make_unique<TMacAddressParameter>(160, "Source MAC", "000000000001", 0);
        p->SetDisplayValue(address);
        return std::unique_ptr<TParameter>(std::move(p));
    };
}

TEST(MacAddressParameter, ValueForms)
{
    // Six address bytes are written as eight, with two zero bytes in front, and the byte order
    // makes no difference to them.
    CheckForms({
        {"address", Mac("0011223344AA"), "0011223344AA", "00 11 22 33 44 AA", "#H0011223344AA",
         "00 00 00 11 22 33 44 AA", "00 00 00 11 22 33 44 AA"},
        {"lower case in, upper case out", Mac("a0b1c2d3e4f5"), "A0B1C2D3E4F5", "A0 B1 C2 D3 E4 F5",
         "#HA0B1C2D3E4F5", "00 00 A0 B1 C2 D3 E4 F5", "00 00 A0 B1 C2 D3 E4 F5"},
    });
}

TEST(MacAddressParameter, TextsIntoValues)
{
    auto p = Mac("0011223344AA");
    // The digits count in whole pairs: 13 digits hold six pairs and pass, 14 hold seven and 11
    // only five, so both are refused. Blanks between the bytes are accepted in the save form
    // alone, and the remote form requires the #H prefix in either case.
    CheckParses({
        {"not hexadecimal", p, Form::Display, "0011223344G5", Err::Convert,
         "Source MAC: invalid value \"0011223344G5\""},
        {"a 13th digit is ignored", p, Form::Display, "0011223344556", Err::None, "001122334455"},
        {"14 digits", p, Form::Display, "00112233445566", Err::Convert,
         "Source MAC: invalid value \"00112233445566\""},
        {"11 digits", p, Form::Display, "00112233445", Err::Convert,
         "Source MAC: invalid value \"00112233445\""},
        {"display with blanks", p, Form::Display, "00 11 22 33 44 55", Err::Convert,
         "Source MAC: invalid value \"00 11 22 33 44 55\""},
        {"save with blanks", p, Form::Save, "00 11 22 33 44 55", Err::None, "001122334455"},
        {"save without blanks", p, Form::Save, "001122334455", Err::None, "001122334455"},
        {"save seven bytes", p, Form::Save, "00 11 22 33 44 55 66", Err::Convert,
         "Source MAC: invalid value \"00 11 22 33 44 55 66\""},
        {"remote", p, Form::Remote, "#h665544332211", Err::None, "665544332211"},
        {"remote without #H", p, Form::Remote, "665544332211", Err::Convert,
         "Source MAC: invalid value \"665544332211\""},
        {"remote short", p, Form::Remote, "#H", Err::Convert, "Source MAC: invalid value \"#H\""},
        {"remote with blanks", p, Form::Remote, "#H66 55 44 33 22 11", Err::Convert,
         "Source MAC: invalid value \"#H66 55 44 33 22 11\""},
    });
}

TEST(MacAddressParameter, DefaultAndReset)
{
    // A malformed default gives the bytes parsed so far and zeros.
    TMacAddressParameter p(1, "MAC", "0011ZZ445566", 0);
    EXPECT_EQ(p.DisplayValue(), "001100000000");
    TMacAddressParameter q(1, "MAC", "020000000001", pfNoSave);
    TMacAddress a{1, 2, 3, 4, 5, 6};
    q.SetValue(a);
    EXPECT_EQ(q.DisplayValue(), "010203040506");
    auto c = q.Clone();
    EXPECT_EQ(c->DisplayValue(), "010203040506");
    EXPECT_EQ(c->Flags(), pfNoSave);
    // The clone carries its own copy of the default and returns to it, while q still holds the
    // address a, as GetValue confirms.
    c->Reset();
    EXPECT_EQ(c->DisplayValue(), "020000000001");
    TMacAddress out{};
    q.GetValue(out);
    EXPECT_EQ(out, a);
    EXPECT_TRUE(TMacAddressParameter::IsValidChar('f'));
    EXPECT_FALSE(TMacAddressParameter::IsValidChar('g'));
    EXPECT_FALSE(TMacAddressParameter::IsValidChar(':'));
}

// The value is set through SetValue, which cuts it to max_length bytes. Only the pointer is
// captured, so the text must still exist when the closure is called.
Factory Str(const char *value, int max_length = 8)
{
    return [=] {
        auto p = std::make_unique<TStringParameter>(700, "Name", "", max_length, 0);
        p->SetValue(value);
        return std::unique_ptr<TParameter>(std::move(p));
    };
}

TEST(StringParameter, ValueForms)
{
    // The bytes are padded with zeros up to the maximum length and are the same in both byte
    // orders. The remote form adds quotes and doubles those inside. In "\xC3\x84x" the escape ends
    // before the x, which is not a hexadecimal digit.
    CheckForms({
        {"short text is padded", Str("AB"), "AB", "AB", "\"AB\"", "41 42 00 00 00 00 00 00",
         "41 42 00 00 00 00 00 00", false},
        {"full length", Str("ABCDEFGH"), "ABCDEFGH", "ABCDEFGH", "\"ABCDEFGH\"", "41 42 43 44 45 46 47 48",
         "41 42 43 44 45 46 47 48", false},
        {"quotes doubled in the remote form", Str("A\"B", 4), "A\"B", "A\"B", "\"A\"\"B\"", "41 22 42 00",
         "41 22 42 00", false},
        {"UTF-8 bytes", Str("\xC3\x84x", 4), "\xC3\x84x", "\xC3\x84x", "\"\xC3\x84x\"", "C3 84 78 00",
         "C3 84 78 00", false},
    });
}

TEST(StringParameter, LengthIsCutInWholeCharacters)
{
    EXPECT_EQ(Str("ABCDEFGHIJ")()->DisplayValue(), "ABCDEFGH");
    // Five two-byte characters: 8 bytes hold four of them, 7 bytes three.
    const std::string umlauts = "\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84";
    EXPECT_EQ(Str(umlauts.c_str(), 8)()->DisplayValue(), umlauts.substr(0, 8));
    EXPECT_EQ(Str(umlauts.c_str(), 7)()->DisplayValue(), umlauts.substr(0, 6));
    EXPECT_EQ(CutUtf8("\xE2\x82\xAC", 2), ""); // a three-byte character does not fit in two
    EXPECT_EQ(CutUtf8("abc", 0), "");

    TStringParameter s(1, "Name", "ABCDEFGHIJ", 4, 0);
    EXPECT_EQ(s.Value(), "ABCDEFGHIJ"); // the default is not cut
    // The value may be longer than the limit here, but the binary form never exceeds it: four of
    // the ten characters are written.
    EXPECT_EQ(BinaryText(s, true), "41 42 43 44");
    // Lowering or raising the limit cuts the held value at once: ten characters become six.
    s.SetMaxLength(6);
    EXPECT_EQ(s.Value(), "ABCDEF");
    // The quotes are kept as characters and count towards the limit, so the eight characters of
    // "quoted" in quotes are cut to six.
    s.SetRemoteValue("\"quoted\"");
    EXPECT_EQ(s.Value(), "\"quote"); // remote text is taken as given
    s.Reset();
    EXPECT_EQ(s.Value(), "ABCDEFGHIJ");
}

TEST(StringParameter, BinaryReadStopsAtTheFirstZero)
{
    TStringParameter p(1, "Name", "old", 8, pfNoSet);
    ReadBinaryText(p, "41 00 43 44 45 46 47 48", true);
    EXPECT_EQ(p.Value(), "A");
    // Text that fills the whole width has no terminating zero, and the maximum length ends it.
    ReadBinaryText(p, "41 42 43 44 45 46 47 48", false);
    EXPECT_EQ(p.Value(), "ABCDEFGH");
    std::string message;
    // Two bytes are too few for a width of eight. The read fails and the old value stays.
    EXPECT_EQ(Catch([&] { ReadBinaryText(p, "41 42", true); }, message), Err::Read);
    EXPECT_EQ(p.Value(), "ABCDEFGH");
    auto c = p.Clone();
    auto &q = dynamic_cast<TStringParameter &>(*c);
    EXPECT_EQ(q.Value(), "ABCDEFGH");
    EXPECT_EQ(q.DefaultValue(), "old");
    EXPECT_EQ(q.MaxLength(), 8);
    EXPECT_EQ(q.Flags(), pfNoSet);
}

} // namespace
