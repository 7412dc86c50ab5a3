// With every log category on, the connection writes its exchange dumps,
// module record dump and over-flow lines; the texts the service staff read.
#include "support/link_fixture.h"

#include "CQvLog.h"
#include "codec/Frame.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{

// Runs the link fixture with the process-wide log writing to a folder of its own, so that a test
// can search the text.
class LoggedLink : public LinkFixture
{
  protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir = std::filesystem::temp_directory_path() / ("cm_linklog_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        CQvLog *log = CQvLog::GetInstance();
        log->Close();
        log->SetOutputDir((dir.string() + "/").c_str());
        log->SetOutputType(CQvLog::OUTPUT_OPERATION | CQvLog::OUTPUT_EXCEPTION | CQvLog::OUTPUT_DEBUG);
        log->SetLogLimit(100000);
        ASSERT_EQ(log->Open(), 1);
        // The link comes up only once the log is open, because the connect line and the module
        // record dump are written during this step.
        LinkFixture::SetUp();
    }
    // Goes in reverse: the link closes while the log is still open, then the log closes before its
    // folder is removed. Output type 0 turns the categories off again for later tests in this
    // process.
    void TearDown() override
    {
        LinkFixture::TearDown();
        CQvLog::GetInstance()->Close();
        CQvLog::GetInstance()->SetOutputType(0);
        std::filesystem::remove_all(dir);
    }
    // Joins the contents of all files in the folder, so the tests depend on neither file names nor
    // their number. Directory order is unspecified, so only searches within one line are reliable.
    std::string Text()
    {
        std::string all;
        for (const auto &f : std::filesystem::directory_iterator(dir)) {
            std::ifstream in(f.path());
            std::stringstream s;
            s << in.rdbuf();
            all += s.str();
        }
        return all;
    }
    std::filesystem::path dir;
};

TEST_F(LoggedLink, ExchangeDumpsRecordDumpAndOverflowLines)
{
    context.onErrorDisconnect = 0;
    // Two extra bytes follow the reply. The write still succeeds, and the surplus appears only in
    // the over-flow line.
    unit.injectFault({XCMD_SITEM, emulator::LinkFaultKind::Surplus, 0, 2});
    QVPARAMITEM item{1, 2, 0};
    EXPECT_EQ(connection->WriteItems(1, 1, 1, &item), 0);
    unit.injectFault({XCMD_MODULEMODE, emulator::LinkFaultKind::Silence});
    EXPECT_EQ(connection->SetModuleMode(1), 1206);
    // Closed before reading, so that the files are complete.
    CQvLog::GetInstance()->Close();
    const std::string text = Text();
    EXPECT_NE(text.find("Socket Connected  : 127.0.0.1("), std::string::npos);
    EXPECT_NE(text.find("++++++ Module[01] ++++++"), std::string::npos);
    EXPECT_NE(text.find("Module_name    : MU100G"), std::string::npos);
    EXPECT_NE(text.find("Send ::::: PaketType[0001] BodySize[00000014] Command[00000101]"),
              std::string::npos);
    EXPECT_NE(text.find("Receive :: PaketType[1000] BodySize[00000014] Command[00000101] Result[00000000]"),
              std::string::npos);
    EXPECT_NE(text.find("XCMD_SITEM over flow : Data[2 byte] = A5 A5 "), std::string::npos);
    EXPECT_NE(text.find("Receive :: Timeout..."), std::string::npos);
}

} // namespace
