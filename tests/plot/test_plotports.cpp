// The plotter's port chosen in the port dialog, then "Plotten" pressed in
// the plot window: the job reaches a file, a TCP listener on 127.0.0.1 and
// a serial line on a pseudo-terminal, and hp2xx reads each back. A port
// that cannot be opened says so, naming it; nothing is taken for sent.
#include "plot/plotsel.h"
#include "plotwin_fixture.h"
#include "tcp_listener.h"
#include "../support/hp2xx.h"

#include <poll.h>
#include <pty.h>

#include <chrono>
#include <thread>

namespace {

constexpr double RES = 40;

class PlotPorts : public PlotWindowTest {
  protected:
    void SetUp() override
    {
        PlotWindowTest::SetUp();
        add(outline({rect(0, 0, 100, 50)}));
        xvt_headless_clear_shown();
    }
    // The port through the dialog: the kind's radio, then its fields.
    static void choose_port(int radio, std::vector<std::pair<int, std::string>> fields)
    {
        xvt_headless_push_step([=](WINDOW dlg) {
            xvt_headless_click_id(dlg, radio);
            for (const auto& f : fields) xvt_headless_type_id(dlg, f.first, f.second.c_str());
            xvt_headless_click_id(dlg, 1);
        });
        ASSERT_EQ(dlg_plotter_port(), 1);
        ASSERT_EQ(xvt_headless_steps_left(), 0);
    }
    // Opens the plot window and presses "Plotten".
    void press_plot()
    {
        ASSERT_EQ(plotpara_start(&doc), 1);
        paint();
        press_item(plotwin_state().sidepanel, PSP_START);
    }
    // The job as hp2xx reads it: one closed path of 100 x 50 mm.
    static void expect_job(const std::string& bytes)
    {
        ASSERT_TRUE(hp2xx::available()) << "hp2xx (Debian package hp2xx) reads the HPGL back";
        EXPECT_EQ(bytes.rfind("IN;", 0), 0u) << bytes;
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(bytes.substr(bytes.size() - 4), "SP0;") << bytes;
        const std::vector<hp2xx::Path> paths = hp2xx::read_back(bytes);
        ASSERT_EQ(paths.size(), 1u) << hp2xx::text(paths);
        double w = 0, h = 0;
        for (const hp2xx::Pt& p : paths[0]) w = std::max(w, p.x), h = std::max(h, p.y);
        EXPECT_NEAR(w, 100 * RES, 1);
        EXPECT_NEAR(h, 50 * RES, 1);
        EXPECT_EQ(paths[0].size(), 5u) << hp2xx::text(paths);
    }
    // The texts of the message boxes shown (the port dialog left out).
    static std::string shown()
    {
        std::string all;
        for (const XvtShown& s : xvt_headless_shown())
            if (s.rid != 137) all += s.text + "\n";  // not the port dialog
        return all;
    }
};

TEST_F(PlotPorts, AFile)
{
    const std::string file = dir_ + "/schild.plt";
    choose_port(62, {{40, file}});
    EXPECT_EQ(plot_job().settings.port.kind, PORT_KIND_FILE);
    press_plot();
    expect_job(test_files::slurp(file));
    EXPECT_EQ(shown(), "");
}

TEST_F(PlotPorts, ATcpListener)
{
    Listener plotter;
    choose_port(63, {{51, "127.0.0.1"}, {52, std::to_string(plotter.port)}});
    EXPECT_EQ(plot_job().settings.port.kind, PORT_KIND_TCP);
    press_plot();
    for (int i = 0; i < 200 && !(plotter.connections() == 1 && plotter.ended(0)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(plotter.connections(), 1u);
    expect_job(plotter.data(0));
    EXPECT_EQ(shown(), "");
}

TEST_F(PlotPorts, ASerialLineOnAPseudoTerminal)
{
    int master = -1, slave = -1;
    char name[128] = "";
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    choose_port(60, {{7, name}});
    EXPECT_EQ(plot_job().settings.port.kind, PORT_KIND_SERIAL);
    EXPECT_STREQ(plot_job().settings.port.path, name);
    // The job is small: the line holds it until the plotter reads it,
    // after the job has ended and the port is closed.
    press_plot();
    std::string got;
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 200) > 0 && (p.revents & POLLIN)) {
        char buf[4096];
        const ssize_t r = read(master, buf, sizeof buf);
        if (r <= 0) break;
        got.append(buf, size_t(r));
    }
    close(slave);
    close(master);
    expect_job(got);
    EXPECT_EQ(shown(), "");
}

TEST_F(PlotPorts, APortThatCannotBeOpenedSaysSo)
{
    int closed_port = 0;
    {
        Listener gone;
        closed_port = gone.port;
    }
    struct Case {
        int radio;
        std::vector<std::pair<int, std::string>> fields;
        std::string named;
    } cases[] = {
        {62, {{40, "/nonexistent-dir/schild.plt"}}, "/nonexistent-dir/schild.plt"},
        {63, {{51, "127.0.0.1"}, {52, std::to_string(closed_port)}}, "127.0.0.1:" + std::to_string(closed_port)},
        {60, {{7, "/dev/kein-plotter"}}, "/dev/kein-plotter"},
    };
    for (const Case& c : cases) {
        choose_port(c.radio, c.fields);
        xvt_headless_clear_shown();
        xvt_headless_push_answer(2);  // the transfer question, if any: give up
        press_plot();
        const std::string said = shown();
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
        EXPECT_EQ(plot_job().output.running, 0);
        xvt_vobj_destroy(plotwin_state().win);
    }
}

}  // namespace
