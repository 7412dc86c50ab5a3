/*
 * Pins the numeric message box constants at compile time, then checks how a type value yields its
 * buttons and default answer and how a box is answered with and without a service in place. The
 * service is one shared slot: setMessageBoxService swaps it and returns the previous holder. A
 * test that installs a recorder therefore puts nullptr back before it ends, or the next test would
 * find the recorder still there.
 */
#include "port/msgbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Values that stored settings and other programs hand over as numbers.
static_assert(MB_OK == 0 && MB_OKCANCEL == 1 && MB_YESNOCANCEL == 3 && MB_YESNO == 4);
// Button set and icon occupy separate bits, so OR adds them up: MB_YESNO is 4 and MB_ICONQUESTION
// is 32, which gives 36.
static_assert((MB_OK | MB_ICONEXCLAMATION) == 48 && (MB_YESNO | MB_ICONQUESTION) == 36 &&
              (MB_OKCANCEL | MB_ICONQUESTION) == 33);
static_assert(MB_ICONERROR == 0x10 && MB_ICONINFORMATION == 0x40 && MB_DEFBUTTON2 == 0x100);
static_assert(IDOK == 1 && IDCANCEL == 2 && IDYES == 6 && IDNO == 7);

namespace
{

struct ButtonCase {
    UINT type;
    std::vector<int> buttons;
    int defaultAnswer;
};

TEST(MessageBoxTypes, ButtonsAndDefaultAnswers)
{
    // The low four bits pick the buttons and steps of 0x100 pick the default by position.
    // MB_YESNOCANCEL | MB_DEFBUTTON2 is 0x103, so the second of Yes, No, Cancel answers: IDNO.
    // Icon and MB_TOPMOST bits must change neither result.
    const std::vector<ButtonCase> cases = {
        {MB_OK, {IDOK}, IDOK},
        {MB_OK | MB_ICONERROR, {IDOK}, IDOK},
        {MB_OK | MB_DEFBUTTON2, {IDOK}, IDOK}, // beyond the last button: the first
        {MB_OKCANCEL, {IDOK, IDCANCEL}, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, IDYES},
        {MB_YESNO | MB_DEFBUTTON2 | MB_TOPMOST, {IDYES, IDNO}, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, {IDYES, IDNO, IDCANCEL}, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON4, {IDYES, IDNO, IDCANCEL}, IDYES},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, IDCONTINUE},
        {0x7, {IDOK}, IDOK}, // no such button set
    };
    for (const ButtonCase &c : cases) {
        EXPECT_EQ(port::messageBoxButtons(c.type), c.buttons) << "type 0x" << std::hex << c.type;
        EXPECT_EQ(port::defaultAnswer(c.type), c.defaultAnswer) << "type 0x" << std::hex << c.type;
    }
}

TEST(MessageBoxService, WithoutAServiceTheBoxIsLoggedAndAnsweredAtOnce)
{
    port::setMessageBoxService(nullptr);
    // Capturing has to begin before the call, because the box is written to stderr during it.
    testing::internal::CaptureStderr();
    int answer = port::messageBox(nullptr, "OK to quit the application?", "Exit",
                                  MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDNO);
    EXPECT_NE(logged.find("OK to quit the application?"), std::string::npos);
    EXPECT_NE(logged.find("Exit"), std::string::npos);
}

TEST(MessageBoxService, RecorderRecordsAndAnswersFromItsScript)
{
    // The script is used front to back, one answer for each box.
    auto recorder = std::make_shared<port::RecordingMessageBox>(std::vector<int>{IDCANCEL, IDYES});
    EXPECT_EQ(port::setMessageBoxService(recorder), nullptr);
    // An arbitrary handle value; it is only compared with the recorded one, never dereferenced
    // here.
    HWND owner = reinterpret_cast<HWND>(0x1234);

    EXPECT_EQ(port::messageBox(owner, "first", "one", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(port::messageBox(nullptr, "second", "two", MB_YESNO), IDYES);
    // Script used up: the default button, then the fallback once set.
    EXPECT_EQ(port::messageBox(nullptr, "third", "three", MB_YESNO | MB_DEFBUTTON2), IDNO);
    // The fallback goes before the default button and is not checked against the box: IDOK comes
    // back although a Yes/No box has no such button.
    recorder->setFallback(IDOK);
    EXPECT_EQ(port::messageBox(nullptr, "fourth", "four", MB_YESNO), IDOK);
    recorder->setFallback(0);
    // A used-up script can be refilled on the same recorder, and the boxes recorded so far stay.
    recorder->script({IDRETRY});
    EXPECT_EQ(port::messageBox(nullptr, "fifth", "five", MB_RETRYCANCEL | MB_ICONERROR), IDRETRY);

    auto boxes = recorder->boxes();
    // Fatal on a mismatch, since the lines below index up to boxes[4].
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].owner, owner);
    EXPECT_EQ(boxes[0].text, "first");
    EXPECT_EQ(boxes[0].caption, "one");
    EXPECT_EQ(boxes[0].type, MB_OKCANCEL);
    EXPECT_EQ(boxes[1].owner, nullptr);
    EXPECT_EQ(boxes[4].type, MB_RETRYCANCEL | MB_ICONERROR);

    // Putting the default back hands out the recorder, which sees no more.
    EXPECT_EQ(port::setMessageBoxService(nullptr), recorder);
    testing::internal::CaptureStderr();
    EXPECT_EQ(port::messageBox(nullptr, "sixth", "six", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(recorder->boxes().size(), 5u);
}

} // namespace
