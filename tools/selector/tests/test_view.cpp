// The selector's view over a scripted document, its timers on port's test
// clock: tabs, the unit-list update, the enabling of the unit controls, the
// system actions, the utility page and the picture of the whole view.
#include "SelectorViewFixture.h"

#include "CmIf.h"

#include <QTableWidget>

using selector_test::SelectorViewTest;

namespace
{

// The enabled state of every unit-dependent control, in one text:
// Shut down, Ethernet 1030-1033, OTN 1040-1043, multi unit Start, Select,
// Go Slave, Update, Up, Down, grid, Unit ID, utility 1070-1071.
std::string UnitControls(CQvSelectorView &view)
{
    // The result is made of five groups split by blanks, of 1, 4, 4, 8 and 2 digits. It reads
    // isEnabled(), not visibility, so a button that is hidden because its application is not
    // offered can still give a 1.
    std::string text;
    auto bit = [&text](const QWidget *w) { text += w->isEnabled() ? '1' : '0'; };
    bit(view.ShutDownButton());
    text += ' ';
    for (int id = 1030; id < 1034; ++id)
        bit(view.EthernetPage()->Button(id));
    text += ' ';
    for (int id = 1040; id < 1044; ++id)
        bit(view.OtnPage()->Button(id));
    text += ' ';
    CQvMultiUnitPage *multi = view.MultiUnitPage();
    // Six buttons, then the grid, then 1008 make the group of eight, so the Unit ID button is its
    // last digit. A change of this order must be carried into the expected texts of the tests.
    for (int id : {1050, 1054, 1006, 1051, 1052, 1053})
        bit(multi->Button(id));
    bit(multi->Grid());
    bit(multi->Button(1008));
    text += ' ';
    for (int id : {1070, 1071})
        bit(view.UtilityPage()->Button(id));
    return text;
}

// Compared as whole texts, so that a control enabled by mistake fails a test just as a missing one
// does.
constexpr const char *kAllOff = "0 0000 0000 00000000 00";
constexpr const char *kOnlyUnitId = "0 0000 0000 00000001 00";

} // namespace

TEST_F(SelectorViewTest, StartTabFollowsScreenAndTheShownTabAgainChangesNothing)
{
    // An unknown screen name falls back to tab 0, the same as "Ethernet"; the other three names
    // each open their own tab.
    const struct {
        const char *screen;
        int tab;
    } cases[] = {{"Nonsense", 0}, {"Ethernet", 0}, {"OTN", 1}, {"Utility", 2}, {"MultiPort", 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.screen);
        Ini({"[Settings]", std::string("Screen=") + c.screen, "ReconnectRetry=3"});
        Make();
        EXPECT_EQ(view->CurrentTabIndex(), c.tab);
        EXPECT_EQ(view->TabControl()->currentIndex(), c.tab);
        const QWidget *pages[] = {view->EthernetPage(), view->OtnPage(), view->UtilityPage(),
                                  view->MultiUnitPage()};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(pages[i]->isVisible(), i == c.tab) << i;
        // Showing the shown page again stores nothing.
        settings->SetScreen("kept");
        // The marker "kept" is no screen name, so any store made by SelectPage() would overwrite
        // it and show up in the next check.
        view->SelectPage(c.tab);
        EXPECT_EQ(settings->GetScreen(), "kept");
        Settle();
        // Each case builds its own view from its own settings. The frame goes before the document,
        // so no window is left that could still use a deleted document.
        frame.reset();
        doc.reset();
    }
}

TEST_F(SelectorViewTest, NoUnitAnsweringGivesUpAfterTheRetriesWithOnlyTheUnitIdButton)
{
    // With a count of 3, the start reads once and two ticks bring the reads to 3; the third tick
    // uses up the count and ends the update without another read.
    Ini({"[Settings]", "ReconnectRetry=3"});
    Make();
    Settle();
    EXPECT_TRUE(view->IsUpdateInProgress());
    EXPECT_EQ(UnitControls(*view), kAllOff);
    EXPECT_EQ(doc->reads, 1);
    Tick();
    // The first read at the start does not lower the count; the first tick does, from 3 to 2.
    EXPECT_EQ(view->GetRetriesLeft(), 2);
    // A second start while one runs keeps the count.
    view->StartUnitListUpdate();
    EXPECT_EQ(view->GetRetriesLeft(), 2);
    Tick();
    EXPECT_EQ(doc->reads, 3);
    EXPECT_TRUE(view->IsUpdateInProgress());
    Tick();
    EXPECT_EQ(doc->reads, 3) << "the third tick gives up";
    EXPECT_FALSE(view->IsUpdateInProgress());
    // Giving up is not an abort: the stop mark must stay clear, and the Unit ID button is left
    // usable so that the own unit can still be set.
    EXPECT_FALSE(doc->AbortRequested);
    EXPECT_EQ(UnitControls(*view), kOnlyUnitId);
    // One more tick after the end shows that no timer is left which would go on reading.
    Tick();
    EXPECT_EQ(doc->reads, 3) << "the timer is gone";
}

TEST_F(SelectorViewTest, ResultsOfARead)
{
    // 2 (own unit missing): only the Unit ID button; 1: every control by its
    // rule, the pages refreshed.
    Ini({"[Settings]", "UnitID=2", "ReconnectRetry=5", "Application2=OTU4_Fr"});
    // Make(false) leaves the initial update to the test, so the result can be scripted before the
    // first read takes place.
    Make(false);
    doc->Script({2});
    view->OnInitialUpdate();
    Settle();
    EXPECT_FALSE(view->IsUpdateInProgress());
    EXPECT_EQ(UnitControls(*view), kOnlyUnitId);
    // A result of 2 ends the update at once although ReconnectRetry is 5, so a tick must not add a
    // read.
    Tick();
    EXPECT_EQ(doc->reads, 1) << "no retry after 2";

    // The record is stored under the own unit's ID, 2, and the rows are rebuilt from it before the
    // read that returns 1, as the controls and pages are refreshed from this data.
    doc->ModuleRecords[2] = {"OTU4_Fr", {"40GbE_Fr", "100GbE_No", "OTU4_Fr"}};
    doc->BuildUnitRows();
    doc->Script({1});
    view->StartUnitListUpdate();
    Settle();
    EXPECT_FALSE(view->IsUpdateInProgress());
    // Start: the own row shows "ODU4-PRBS"; Select: row 1 holds a unit; Go
    // Slave: the own unit has a record.
    EXPECT_EQ(UnitControls(*view), "1 1111 1111 11111111 11");
    // The record offers 40GbE_Fr and 100GbE_No, so only 1030 and 1033 are shown, while all four
    // count as enabled above. isHidden() asks for the button's own state, whichever tab is in
    // front.
    CQvEthernetPage *ethernet = view->EthernetPage();
    EXPECT_FALSE(ethernet->Button(1030)->isHidden());
    EXPECT_TRUE(ethernet->Button(1031)->isHidden());
    EXPECT_TRUE(ethernet->Button(1032)->isHidden());
    EXPECT_FALSE(ethernet->Button(1033)->isHidden());
    // The offered ones are packed into the first two places.
    EXPECT_EQ(ethernet->Button(1033)->geometry().topLeft(), QPoint(48, 220));
    // The own unit takes the first row whatever its ID is: here unit 2 stands in row 0.
    EXPECT_EQ(view->MultiUnitPage()->Grid()->item(0, 1)->text().toStdString(), "Unit 2 (This Chassis)");
    EXPECT_EQ(view->MultiUnitPage()->Grid()->item(0, 2)->text().toStdString(), "ODU4-PRBS");
    // The list has sixteen words in the order of the unit IDs, not of the rows: own unit 2 is in
    // row 0, but its application is the second word.
    EXPECT_EQ(ethernet->ApplicationList(1033),
              "NONE 100GbE_No NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE");
}

TEST_F(SelectorViewTest, OtnTabAfterTheSetupUtilityStartsOneUpdate)
{
    // Starting on the utility tab makes the later move to OTN a real change of tab, and the
    // scripted 1 ends the first update before the reads are counted.
    Ini({"[Settings]", "ReconnectRetry=5", "Screen=Utility"});
    Make(false);
    doc->Script({1});
    view->OnInitialUpdate();
    Settle();
    ASSERT_FALSE(view->IsUpdateInProgress());
    const int before = doc->reads;

    // The self-test leaves the mark alone; the setup utility sets it, also
    // when it cannot be started (neither program is there).
    CQvUtilityPage *utility = view->UtilityPage();
    // Button 1070 is the self-test and 1071 the setup utility; only the second may change the unit
    // data, so only it asks for a new read.
    utility->OnProgramButton(1070);
    EXPECT_FALSE(utility->SetupRun);
    utility->OnProgramButton(1071);
    EXPECT_TRUE(utility->SetupRun);
    EXPECT_FALSE(frame->isMinimized());

    // Two results are scripted although one read is expected, so a second read would also succeed
    // and be seen only in the count.
    doc->Script({1, 1});
    // Opening the Ethernet tab neither reads nor uses up the mark; the mark waits for the OTN tab.
    view->TabControl()->setCurrentIndex(CQvSelectorView::kEthernet);
    Settle();
    EXPECT_EQ(doc->reads, before);
    view->TabControl()->setCurrentIndex(CQvSelectorView::kOtn);
    Settle();
    EXPECT_EQ(doc->reads, before + 1);
    EXPECT_FALSE(utility->SetupRun);
    EXPECT_EQ(settings->GetScreen(), "OTN");
    // The mark was cleared by the first visit, so leaving the OTN tab and coming back must not
    // read again.
    view->TabControl()->setCurrentIndex(CQvSelectorView::kEthernet);
    view->TabControl()->setCurrentIndex(CQvSelectorView::kOtn);
    Settle();
    EXPECT_EQ(doc->reads, before + 1);
}

TEST_F(SelectorViewTest, UtilityProgramsGetTheirOneArgument)
{
    // Only Quorlend has an entry under [Options]; Delvoran has none and so shows the case of an
    // empty argument.
    Ini({"[Settings]", "ReconnectRetry=1", "[Options]", "Quorlend=-t all"});
    Program("Delvoran");
    Program("Quorlend");
    Make();
    Settle();
    CQvUtilityPage *utility = view->UtilityPage();
    utility->OnProgramButton(1071);
    EXPECT_TRUE(utility->SetupRun);
    EXPECT_EQ(view->DelvoranLauncher.Arguments, std::vector<std::string>{""});
    // The empty argument still gets its separating blank, so the command line ends in a space.
    EXPECT_EQ(view->DelvoranLauncher.CommandLine(), dir.File("Delvoran.exe") + " ");
    // The mark is cleared by hand, as it would otherwise still be set from 1071 and hide what 1070
    // does.
    utility->SetupRun = false;
    utility->OnProgramButton(1070);
    EXPECT_FALSE(utility->SetupRun);
    // The option text is handed on whole as one argument and is not split at the blank.
    EXPECT_EQ(view->QuorlendLauncher.Arguments, std::vector<std::string>{"-t all"});
    // Each ran (restored afterwards): the setup utility without arguments.
    EXPECT_EQ(selector_test::ReadLines(log), (std::vector<std::string>{"", "-t all"}));
    EXPECT_FALSE(frame->isMinimized());
}

TEST_F(SelectorViewTest, LinkLocalAddressThroughTheSystemAction)
{
    Ini({"[Settings]", "ReconnectRetry=1"});
    Make();
    Settle();
    // Not configured: refused.
    EXPECT_FALSE(view->SetLinkLocalAddress("Local Area Connection 2", "169.254.0.3", "255.255.255.0"));
    EXPECT_TRUE(actions->commands().empty());
    // The placeholders are filled inside each element, so a connection name with blanks stays
    // within one argument, as the check of argv below shows.
    ASSERT_TRUE(port::setActionCommand(port::SystemAction::SetNetworkAddress,
                                       {"set-address", "name={connection}", "{address}", "{mask}"}));
    EXPECT_TRUE(view->SetLinkLocalAddress("Local Area Connection 2", "169.254.0.3", "255.255.255.0"));
    // The command is still run and recorded, but its exit code of 1 makes the call return false.
    actions->setExitCode(1);
    EXPECT_FALSE(view->SetLinkLocalAddress("Local Area Connection 2", "169.254.0.4", "255.255.255.0"));
    const std::vector<port::ActionCommand> commands = actions->commands();
    // Two, not three: the call made before a command was configured never reached the runner.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].argv, (std::vector<std::string>{"set-address", "name=Local Area Connection 2",
                                                          "169.254.0.3", "255.255.255.0"}));
    // The call waits for the command without a limit, as its result depends on the exit code.
    EXPECT_EQ(commands[0].waitMs, port::kWaitForever);
    EXPECT_EQ(commands[1].argv[2], "169.254.0.4");
}

TEST(SelectorFindUnitChannel, WalksPlacesAndSlotsToTheFirstWithAChannel)
{
    // Slots 3 and 4 both belong to slot number 5 and share one channel, so only the slot index
    // tells that the first was taken.
    QVMODULEINFO modules[3]{};
    modules[0].lSlotNumber = 4;
    modules[1].lSlotNumber = 5;
    modules[2].lSlotNumber = 5;
    QVCHANNELINFO channel{};
    // A made-up handle that the test only compares.
    channel.hChannel = reinterpret_cast<HQVCHANNEL>(0x1234);
    QVSLOTINFO noModule{}, noChannel{}, withChannel{}, later{};
    noChannel.lpModuleInfo = &modules[0];
    withChannel.lpModuleInfo = &modules[1];
    withChannel.nChannelCount = 1;
    withChannel.aChannelInfo[0] = &channel;
    later.lpModuleInfo = &modules[2];
    later.nChannelCount = 1;
    later.aChannelInfo[0] = &channel;
    QVUNITINF unit{};
    // Slot 0 stays null, slot 1 has no module and slot 2 has a module without a channel; the
    // search must pass over all three.
    unit.nSlotCount = 5;
    unit.aSlotInfo[1] = &noModule;
    unit.aSlotInfo[2] = &noChannel;
    unit.aSlotInfo[3] = &withChannel;
    unit.aSlotInfo[4] = &later;
    QVCOMPOSITEINFO composition{};
    // Place 0 is counted but null, so the search must step over an empty place to reach the unit
    // at place 1.
    composition.nUnitCount = 2;
    composition.aUnitInfo[1] = &unit;

    const struct {
        int unitId;
        int result, place, slot;
    } cases[] = {{-1, 1, 1, 3}, {5, 1, 1, 3}, {4, -2, -1, -1}, {9, -2, -1, -1}};
    // An ID of -1 accepts any unit and gives place 1, slot 3. Unit 4 has a module but no channel,
    // so it ends like the unknown unit 9: -2, both indexes -1 and a null channel.
    for (const auto &c : cases) {
        QVSELUNITCHANNEL out;
        EXPECT_EQ(CQvSelectorView::FindUnitChannel(c.unitId, composition, out), c.result) << c.unitId;
        EXPECT_EQ(out.UnitPlace, c.place) << c.unitId;
        EXPECT_EQ(out.SlotIndex, c.slot) << c.unitId;
        EXPECT_EQ(out.Channel, c.result == 1 ? channel.hChannel : nullptr) << c.unitId;
    }
}

TEST_F(SelectorViewTest, ScreenshotShowsTheTabsTheVersionAndThePage)
{
    // Two rows match Orvelin and ALLVERSION; the last one wins, which gives 9.8.7 and not 1.0.
    std::ofstream(dir.File("Ver.txt")) << "MU100G,INFO,Morvelt.dll,100GbE\r\n"
                                       << "Orvelin,ALLVERSION,Installer,1.0\r\n"
                                       << "Orvelin,ALLVERSION,Installer,9.8.7\r\n";
    Ini({"[Settings]", "ReconnectRetry=1"});
    Make();
    Settle();
    EXPECT_EQ(view->GetVersionText(), "Version 9.8.7");
    CQvImageTabCtrl *tabs = view->TabControl();
    ASSERT_EQ(tabs->count(), 4);
    const char *names[] = {"Ethernet", "OTN", "Utility", "Multi Unit"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tabs->accessibleTabName(i).toStdString(), names[i]);
        EXPECT_EQ(tabs->tabRect(i).size(), QSize(179, 70)) << i;
    }
    const QImage shot = view->grab().toImage();
    // Equal sizes mean one picture pixel for each view pixel, which the comparison with the
    // background below relies on.
    EXPECT_EQ(shot.size(), view->size());
    EXPECT_EQ(view->size(), frame->centralWidget()->size());
    EXPECT_GT(ui_test::CountColours(shot), 20);
    // The version text is drawn in its place, over the background picture.
    const QImage *back = doc->GetImage("SELECTORBACK")->GetPrimary();
    const QRect place = view->VersionRect();
    int drawn = 0;
    // QRect's bottom() and right() are the last pixels inside the rectangle, hence <= in both
    // loops.
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x)
            if (shot.pixel(x, y) != back->pixel(x, y))
                ++drawn;
    EXPECT_GT(drawn, 50);
    ui_test::SaveScreenshot(shot, orvelin_test_folders::folder("ORVELIN_BUILD_TEST_DIR"),
                            "selector_view.png");
    // Without a matching row the text is "Version " alone.
    std::ofstream(dir.File("Ver.txt")) << "Other,ALLVERSION,x,1\r\n";
    // The view is built anew so that the changed file is read.
    frame.reset();
    doc.reset();
    Make();
    EXPECT_EQ(view->GetVersionText(), "Version ");
    Settle();
}
