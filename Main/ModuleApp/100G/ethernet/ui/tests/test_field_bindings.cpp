// Field bindings on the offscreen platform: private parameters made from
// field definitions, their links to the controls, and the values carried
// from the frame data into the controls and back.
#include "QtTestSupport.h"
#include "engine/FrameData.h"
#include "engine/FrameDef.h"
#include "framework/ParamKinds.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/SelectDialogs.h"
#include "ui/AddressFrames.h"
#include "ui/FieldBindings.h"

#include "AmIf.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Binds the fields of a small made-up frame format to real Qt controls and checks each stage of
// the round trip. The fixture builds the format, a frame holding its one header, a parent window
// and an empty set of bindings. A test then links controls with AddLink, copies frame values into
// them with ShowValues, edits the controls, and copies the result back with SaveValues. Between
// those two calls the frame and the controls may differ, and several checks rely on that. Ids,
// lookup, the value dialog and modifier buttons are tested on the same fixture.
extern "C" int32_t AmIfMessageBox(HWND, const char *, const char *, uint32_t)
{
    // Answers at once and shows nothing, so a message raised during a test cannot wait for a user.
    return 1;
}

namespace
{

using namespace ethernet;
using framework::ui::TParamLink;

// One header holding a field of every style.
std::unique_ptr<TFrameFormatDef> MakeFormat()
{
    // BIN, BOOL and PAD take 4 + 1 + 3 bits and so fill one byte together.
    auto def = std::make_unique<TFrameFormatDef>();
    TFrameHeader &h = def->NewLayer("L", false).NewHeader("H", "Test");
    // The returned reference lets the caller add defaults, lists or flags. Each one is used before
    // the next add call, so nothing here depends on it staying valid while the header grows.
    auto add = [&h](const char *id, TFieldStyle style, int bits) -> TFieldDef & {
        TFieldDef &f = h.NewField(id, std::string("Name of ") + id);
        f.Style = style;
        f.Bits = bits;
        return f;
    };
    TFieldDef &dec = add("DEC", fsDec, 8);
    dec.DefaultValue.SetValue(std::int64_t{3});
    dec.AddToList(1, "one");
    dec.AddToList(2, "two & three");
    add("HEX", fsHex, 16);
    add("BIN", fsBin, 4);
    add("BOOL", fsBool, 1).DefaultValue.SetValue(std::int64_t{1});
    add("PAD", fsDec, 3).Flags = TFieldFlags{ffRo, ffHidden};
    add("MAC", fsMac, 0);
    add("IP4", fsIPv4, 0);
    add("IP6", fsIPv6, 0);
    add("LBL", fsLabel, 0);
    TFieldDef &strict = add("STRICT", fsDec, 8);
    strict.AddToList(0, "zero");
    strict.AddToList(5, "five");
    // The mask turns -1 into 255, the value of an 8-bit field with all bits set. The round-trip
    // test stores 255 and expects this entry's name.
    strict.AddToList(-1 & 0xFF, "all");
    // The strict flag decides the kind of link: on a button this field gets a plain list link,
    // while DEC, whose list is not strict, gets an integer list that also shows unlisted numbers.
    strict.StrictList = true;
    strict.DefaultValue.SetValue(std::int64_t{5});
    def->ValidateDef();
    return def;
}

// Members are destroyed in reverse order, so the frame goes before the format it points to.
// Controls made with new belong to the window; those on a test's stack leave it by themselves when
// they are destroyed.
class FieldBindingsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Qt needs an application object before the first widget is made, so this comes ahead of
        // the window.
        ui_test::EnsureQtApplication();
        format = MakeFormat();
        // The frame gets its format first, then the header list, then the update; the tests look
        // up fields only after all three.
        frame.SetFrameFormat(format.get());
        frame.HeaderList().Assign({"H"});
        frame.Update(false);
        window = std::make_unique<QWidget>();
        bindings = std::make_unique<TFieldBindings>(window.get());
    }
    void TearDown() override
    {
        // The bindings refer to controls owned by the window, so they are released while those
        // controls still exist.
        bindings.reset();
        window.reset();
    }

    // The lookup result is not tested for null, here or in Value, so the id must belong to header
    // H.
    const TFieldDef &Def(const std::string &id) { return *frame.FindField(id)->Def; }
    TFieldValue &Value(const std::string &id) { return frame.FindField(id)->Value; }

    std::unique_ptr<TFrameFormatDef> format;
    TFrameData frame;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<TFieldBindings> bindings;
};

std::string Text(const QLineEdit *edit)
{
    return edit->text().toStdString();
}

template <typename Frame> std::string Texts(const Frame &frame, const char *sep)
{
    std::string out;
    for (const QLineEdit *e : frame.Edits())
        out += (out.empty() ? "" : sep) + Text(e);
    return out;
}

// Every style: the parameter id and kind, the link, what the control shows
// for a value of the frame data, and what an edit in the control gives back.
TEST_F(FieldBindingsTest, EachStyleCarriesItsValueIntoTheControlAndBack)
{
    auto *editDec = new QLineEdit(window.get());
    auto *editHex = new QLineEdit(window.get());
    auto *editBin = new QLineEdit(window.get());
    auto *btnBool = new framework::ui::TQvPanelButton(window.get());
    auto *mac = new TFrame_AdderssMac(window.get());
    auto *ip4 = new TFrame_AddressIPv4(window.get());
    auto *ip6 = new TFrame_AddressIPv6(window.get());
    auto *btnStrict = new framework::ui::TQvPanelButton(window.get());

    Value("DEC").SetValue(std::int64_t{200});
    Value("HEX").SetValue(std::int64_t{0xBEEF});
    Value("BIN").SetValue(std::int64_t{5});
    Value("BOOL").SetValue(std::int64_t{0});
    Value("MAC").SetValue({0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC});
    Value("IP4").SetValue({192, 168, 0, 7});
    Value("IP6").SetValue({0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x01});
    Value("STRICT").SetValue(std::int64_t{255});

    // One row per style. The edit function works on the control itself where text can be typed,
    // and through the link for buttons, which have no text entry.
    struct Row {
        const char *field;
        QWidget *ctrl;
        std::uint16_t id;
        std::function<bool(TParamLink &)> isLink;
        std::function<std::string()> shown;
        std::string expectShown;
        std::function<void(TParamLink &)> edit;
        std::function<bool(const TFieldValue &)> stored;
    };
    // The order of the rows matters: ids are handed out in the order of linking, and the second
    // loop pairs row i with binding i.
    const Row rows[] = {
        {"DEC", editDec, 4608,
         [](TParamLink &l) { return dynamic_cast<framework::ui::TParamLink_Int *>(&l); },
         [&] { return Text(editDec); }, "200", [&](TParamLink &) { editDec->setText("17"); },
         [](const TFieldValue &v) { return v.IntValue == 17; }},
        {"HEX", editHex, 4609,
         [](TParamLink &l) { return dynamic_cast<framework::ui::TParamLink_Int *>(&l); },
         [&] { return Text(editHex); }, "BEEF", [&](TParamLink &) { editHex->setText("1F"); },
         [](const TFieldValue &v) { return v.IntValue == 0x1F; }},
        {"BIN", editBin, 4610,
         [](TParamLink &l) { return dynamic_cast<framework::ui::TParamLink_Int *>(&l); },
         [&] { return Text(editBin); }, "0101", [&](TParamLink &) { editBin->setText("1001"); },
         [](const TFieldValue &v) { return v.IntValue == 9; }},
        {"BOOL", btnBool, 4611,
         [](TParamLink &l) { return dynamic_cast<framework::ui::TParamLink_List *>(&l); },
         [&] { return btnBool->text().toStdString(); }, "Off",
         [](TParamLink &l) { static_cast<framework::ui::TParamLink_List &>(l).SetCurrentValue(1); },
         [](const TFieldValue &v) { return v.IntValue == 1; }},
        {"MAC", mac, 4612, [](TParamLink &l) { return dynamic_cast<framework::ui::TParamLink_Mac *>(&l); },
         [&] { return Text(mac->EditHi()) + "|" + Text(mac->EditLo()); }, "001122|AABBCC",
         [&](TParamLink &) { mac->EditLo()->setText("010203"); },
         [](const TFieldValue &v) {
             // The first three bytes come from the untouched high edit, the last three from the
             // new text "010203". Six bytes are compared, as the address array is longer than a
             // MAC address.
             const std::uint8_t want[] = {0x00, 0x11, 0x22, 0x01, 0x02, 0x03};
             return std::equal(std::begin(want), std::end(want), v.AddressValue.begin());
         }},
        {"IP4", ip4, 4613, [](TParamLink &l) { return dynamic_cast<framework::ui::TParamLink_IPv4 *>(&l); },
         [&] { return Texts(*ip4, "."); }, "192.168.0.7",
         [&](TParamLink &) { ip4->Edits()[3]->setText("254"); },
         [](const TFieldValue &v) {
             // Just the last edit was changed, so the first three bytes must come back as they
             // were.
             return v.AddressValue[0] == 192 && v.AddressValue[1] == 168 && v.AddressValue[2] == 0 &&
                    v.AddressValue[3] == 254;
         }},
        // A pair that is no hexadecimal number ("G4") stores 0.
        {"IP6", ip6, 4614, [](TParamLink &l) { return dynamic_cast<framework::ui::TParamLink_IPv6 *>(&l); },
         [&] { return Texts(*ip6, ":"); }, "2001:0DB8:0000:0000:0000:0000:0000:FF01",
         [&](TParamLink &) { ip6->Edits()[7]->setText("12G4"); },
         [](const TFieldValue &v) {
             // Each edit covers two bytes, so edit 7 holds bytes 14 and 15, previously FF and 01.
             // Bytes 0 and 3 show that the other groups are kept.
             return v.AddressValue[0] == 0x20 && v.AddressValue[3] == 0xB8 && v.AddressValue[14] == 0x12 &&
                    v.AddressValue[15] == 0x00;
         }},
        // Ids: the label between IP6 and STRICT used 4615.
        {"STRICT", btnStrict, 4616,
         [](TParamLink &l) { return dynamic_cast<framework::ui::TParamLink_List *>(&l); },
         [&] { return btnStrict->text().toStdString(); }, "255 - all",
         [](TParamLink &l) { static_cast<framework::ui::TParamLink_List &>(l).SetCurrentValue(1); },
         [](const TFieldValue &v) { return v.IntValue == 5; }},
    };

    for (const Row &row : rows) {
        SCOPED_TRACE(row.field);
        // The label is tried right before STRICT so that its id falls between 4614 and 4616. It
        // gets no binding, so its edit may be destroyed at the end of this block.
        if (std::string(row.field) == "STRICT") {
            QLineEdit labelEdit(window.get());
            EXPECT_EQ(bindings->AddLink(labelEdit, Def("LBL"), nullptr), nullptr);
        }
        TFieldBinding *b = bindings->AddLink(*row.ctrl, Def(row.field), nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Link().ID(), row.id);
        EXPECT_EQ(b->Link().Parameter().Title(), "Name of " + std::string(row.field));
        EXPECT_TRUE(row.isLink(b->Link()));
    }
    // The refused label is counted neither as a binding nor as a parameter.
    EXPECT_EQ(bindings->Count(), 8);
    EXPECT_EQ(bindings->Parameters().Count(), 8);
    // Nine ids are used up, eight by the rows and one by the label: 4608 + 9 = 4617.
    EXPECT_EQ(bindings->NextID(), 4617);

    bindings->ShowValues(frame);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].field);
        EXPECT_EQ(rows[i].shown(), rows[i].expectShown);
        // The edit changes the control alone; the frame keeps its old value until SaveValues
        // below.
        rows[i].edit(bindings->Item(static_cast<int>(i)).Link());
    }
    bindings->SaveValues(frame);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.field);
        EXPECT_TRUE(row.stored(Value(row.field)));
    }
}

TEST_F(FieldBindingsTest, IdsRestartAtEveryClearAndInEverySet)
{
    QLineEdit a(window.get()), b(window.get()), c(window.get());
    // Numbering starts at 4608. The refused MAC link then uses 4609, which is why HEX gets 4610.
    EXPECT_EQ(bindings->AddLink(a, Def("DEC"), nullptr)->Link().ID(), 4608);
    // No link fits a MAC address on a plain edit: the id is used all the
    // same and the parameter does not stay.
    EXPECT_EQ(bindings->AddLink(b, Def("MAC"), nullptr), nullptr);
    EXPECT_EQ(bindings->Parameters().Count(), 1);
    EXPECT_EQ(bindings->AddLink(c, Def("HEX"), nullptr)->Link().ID(), 4610);

    // A second set on the same window counts from its own start, so ids are unique within a set
    // but not across sets.
    TFieldBindings other(window.get());
    EXPECT_EQ(other.AddLink(b, Def("BIN"), nullptr)->Link().ID(), 4608);

    bindings->Clear();
    EXPECT_EQ(bindings->Count(), 0);
    EXPECT_EQ(bindings->Parameters().Count(), 0);
    EXPECT_EQ(bindings->ParamLinks().Count(), 0);
    // Clearing also frees the control: the edit that was linked to DEC can now be linked to HEX.
    EXPECT_EQ(bindings->AddLink(a, Def("HEX"), nullptr)->Link().ID(), 4608);
}

TEST_F(FieldBindingsTest, FindIgnoresLetterCase)
{
    QLineEdit a(window.get()), b(window.get());
    bindings->AddLink(a, Def("DEC"), nullptr);
    TFieldBinding *hex = bindings->AddLink(b, Def("HEX"), nullptr);
    EXPECT_EQ(bindings->Find("hex"), hex);
    EXPECT_EQ(bindings->Find("Hex"), hex);
    // BIN exists in the format but was not linked here; Find searches the bindings, not the
    // format.
    EXPECT_EQ(bindings->Find("BIN"), nullptr);
}

// An integer field with named values on a button: the caption, and the
// value selection dialog that edits it.
TEST_F(FieldBindingsTest, IntegerListShowsValueAndNameAndEditsInTheValueDialog)
{
    framework::ui::TQvPanelButton button(window.get());
    TFieldBinding *b = bindings->AddLink(button, Def("DEC"), nullptr);
    ASSERT_NE(b, nullptr);
    // The same field on a line edit gets a plain integer link, so the type of control takes part
    // in choosing the link.
    auto *link = dynamic_cast<TParamLink_IntList *>(&b->Link());
    ASSERT_NE(link, nullptr);

    // A listed value shows its number and name, an unlisted one such as 7 the number alone. The
    // ampersand is doubled because Qt reads a single one in a button text as a shortcut mark.
    const struct {
        std::int64_t value;
        const char *caption;
    } captions[] = {{1, "1 - one"}, {2, "2 - two && three"}, {7, "7"}};
    for (const auto &c : captions) {
        Value("DEC").SetValue(c.value);
        bindings->ShowValues(frame);
        EXPECT_EQ(button.text().toStdString(), c.caption);
        EXPECT_EQ(link->IntValue(), c.value);
    }

    // Counting starts after the captions were checked, so it covers the dialog edits alone.
    int changes = 0;
    bindings->SetOnChange([&changes](TParamLink &) { ++changes; });
    std::vector<std::string> seen;
    // Must be called before the click. The click opens a modal dialog and returns when it closes,
    // and the timer fires inside the dialog's event loop. The pick is captured by value because
    // the timer runs after this function has returned.
    auto answer = [&seen](int pick) {
        QTimer::singleShot(0, [&seen, pick] {
            auto *form = dynamic_cast<framework::TForm_ValueSelect *>(QApplication::activeModalWidget());
            // With no dialog open nothing is recorded, and the comparison of the seen entries
            // fails instead of the test crashing.
            if (form == nullptr)
                return;
            seen.push_back(form->windowTitle().toStdString() + "|" + form->ItemName + "|" +
                           std::to_string(form->Value) + "|" + std::to_string(form->ValueButtons().size()));
            // A negative pick cancels; others are an index into the value buttons, which stand for
            // the two named values of DEC.
            if (pick < 0)
                form->CmdCancel()->Click();
            else
                form->ValueButtons()[static_cast<std::size_t>(pick)]->Click();
        });
    };
    // Cancelling must leave the value 7 in place and report no change.
    answer(-1);
    button.Click();
    EXPECT_EQ(button.text().toStdString(), "7");
    EXPECT_EQ(changes, 0);

    // Button 0 is the first list entry, value 1. The dialog is recorded before the button is
    // pressed, so the second entry still reads 7.
    answer(0);
    button.Click();
    EXPECT_EQ(button.text().toStdString(), "1 - one");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"Name of DEC|Name of DEC|7|2", "Name of DEC|Name of DEC|7|2"}));
    // The frame data takes the edited value only when saved.
    EXPECT_EQ(Value("DEC").IntValue, 7);
    bindings->SaveValues(frame);
    EXPECT_EQ(Value("DEC").IntValue, 1);
}

// The modifier button: its caption, checked state and tag per modifier,
// and a click reported with the binding.
TEST_F(FieldBindingsTest, ModifierButtonShowsTheModifierAndReportsClicks)
{
    QLineEdit edit(window.get());
    framework::ui::TQvPanelButton mod(window.get());
    std::vector<std::string> clicks;
    bindings->SetOnModifierClick(
        [&clicks](int no, TFieldBinding &b) { clicks.push_back(b.FieldID() + " " + std::to_string(no)); });
    TFieldBinding *b = bindings->AddLink(edit, Def("HEX"), &mod);
    ASSERT_NE(b, nullptr);

    // The number and the type both count. Type 0 shows "Fixed" but keeps its number 3 as the tag,
    // while number -1 shows "Fixed" even though its type is 2.
    const struct {
        int no, type;
        const char *caption;
        bool checked;
        int tag;
    } cases[] = {{0, 1, "Increment", true, 0},
                 {2, 2, "Random", true, 2},
                 {4, 3, "Decrement", true, 4},
                 {3, 0, "Fixed", false, 3},
                 {-1, 2, "Fixed", false, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        b->SetModifier(c.no, c.type);
        EXPECT_EQ(mod.text().toStdString(), c.caption);
        EXPECT_EQ(mod.Checked(), c.checked);
        EXPECT_EQ(b->ModifierNo(), c.tag);
    }
    // The last case left the number at -1, so a real modifier is set again; the click reports the
    // number held at that moment.
    b->SetModifier(2, 1);
    mod.Click();
    EXPECT_EQ(clicks, std::vector<std::string>{"HEX 2"});

    // A binding without a button ignores its modifier.
    QLineEdit other(window.get());
    TFieldBinding *plain = bindings->AddLink(other, Def("BIN"), nullptr);
    plain->SetModifier(2, 1);
    // The number is kept on the button, so without one it reads -1 even after 2 was set.
    EXPECT_EQ(plain->ModifierNo(), -1);

    // After Clear the button no longer reports to the freed binding.
    bindings->Clear();
    mod.Click();
    EXPECT_EQ(clicks.size(), 1u);
}

} // namespace

// The application lives on the stack, so that it is torn down (with the
// font cache it holds) before the leak check runs.
int main(int argc, char **argv)
{
    // Qt picks its platform when the application is constructed, so the variable has to be set
    // before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps a reference to argc, which therefore has to outlive the application. It removes its
    // own options first and leaves the rest to the test framework.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
