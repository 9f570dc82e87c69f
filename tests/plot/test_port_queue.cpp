// A printer-queue channel against a real IPP printer: ippeveprinter (CUPS)
// on 127.0.0.1 taking raw documents and keeping them in its spool
// directory. The job it keeps holds exactly the bytes written.
#include "portfixture.h"

#include "../support/ipp_printer.h"
#include "../support/need_tool.h"

namespace {

class QueuePort : public PortTest {
  protected:
    void SetUp() override
    {
        PortTest::SetUp();
        NEED_TOOL(ipp_printer::available(), "ippeveprinter (cups-ipp-utils) or dbus-daemon missing");
        ASSERT_TRUE(printer_.start(dir_, "application/vnd.cups-raw", "Schneideplotter")) << printer_.log();
        spool_ = printer_.spool();
        port_uri_ = printer_.uri();
    }
    void TearDown() override
    {
        printer_.stop();
        PortTest::TearDown();
    }
    // The document the printer kept, once it is there.
    std::string kept_job() { return printer_.kept_job(); }
    ipp_printer::Printer printer_;
    std::string spool_;
    std::string port_uri_;
};

TEST_F(QueuePort, RawJobHoldsExactlyWhatWasWritten)
{
    PortChannel ch = channel(PORT_KIND_QUEUE);
    set_path(ch, port_uri_);
    std::snprintf(ch.job_name, sizeof ch.job_name, "TestPlot");
    ASSERT_EQ(port_open(&ch, 20, 450), 0) << printer_.log();
    EXPECT_EQ(ch.handle, 1);
    std::string head = "IN;SP1;PU0,0;PD1000,1000;";
    std::string body = pattern(50000);  // binary, with zero bytes
    EXPECT_EQ(port_write(&ch, head.c_str(), 0), int(head.size()));
    EXPECT_EQ(port_write(&ch, body.data(), int32_t(body.size())), int(body.size()));
    port_close(&ch);
    EXPECT_EQ(ch.handle, -1);
    std::string job = kept_job();
    EXPECT_EQ(job.size(), head.size() + body.size());
    EXPECT_TRUE(job == head + body);
}

TEST_F(QueuePort, OpeningWithoutWritingMakesNoJob)
{
    PortChannel ch = channel(PORT_KIND_QUEUE);
    set_path(ch, port_uri_);
    ASSERT_EQ(port_open(&ch, 20, 450), 0);
    port_close(&ch);
    sleep_ms(300);
    EXPECT_TRUE(std::filesystem::is_empty(spool_));
}

}  // namespace
