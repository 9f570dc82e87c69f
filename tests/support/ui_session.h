// A running user interface on the headless toolkit, without the rest of
// the program: the task window with the menu bar, the modules the document
// windows stand on (arrays, lists, pools and layers, the message bus, the
// temporary directory), the open-window list and the menus, and the start
// marked finished so that commands run. Documents still open at the end
// are closed.
#pragma once

#include <gtest/gtest.h>
#include "tests/support/files.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/appinfo.h"
#include "core/bus.h"
#include "core/tempfile.h"
#include "geometry/layer.h"
#include "platform/toolkit/headless.h"
#include "ui/doccontext.h"
#include "ui/docwin.h"
#include "ui/menu.h"
#include "ui/panel.h"
#include "env_var.h"

#include <memory>
#include <sys/stat.h>

namespace ui_test {

// The task window's handler: commands go to the dispatcher, as in the
// program.
inline long task_handler(WINDOW win, EVENT* ep)
{
    if (ep->type == E_COMMAND) menu_command(win, ep->v.cmd.tag, ep->v.cmd.shift, ep->v.cmd.control);
    return 0;
}

class UiSession : public ::testing::Test {
  protected:
    // Before the task window gets its menu bar (the resources are read
    // then: a language pack is loaded here).
    virtual void before_task() {}
    // Before the menus are built: a test may subscribe to MENU_MSG_BUILT.
    virtual void before_menus() {}

    void SetUp() override
    {
        // The program's own directories in a private tree.
        std::string tmpl = test_files::temp_root() + "/morvek-ui-XXXXXX";
        root = mkdtemp(tmpl.data());
        for (const char* d : {"/config", "/data", "/run"}) mkdir((root + d).c_str(), 0700);
        env.push_back(std::make_unique<EnvVar>("XDG_CONFIG_HOME", (root + "/config").c_str()));
        env.push_back(std::make_unique<EnvVar>("XDG_DATA_HOME", (root + "/data").c_str()));
        env.push_back(std::make_unique<EnvVar>("XDG_RUNTIME_DIR", (root + "/run").c_str()));
        ASSERT_EQ(init_app_record(), 0);
        xvt_headless_open(1600, 1000);
        ASSERT_EQ(layr_init(), 0);
        ASSERT_EQ(message_initModule(), 0);
        ASSERT_EQ(sys_init_temp_dir(), 0);
        ASSERT_EQ(docwin_list_init(1280), 0);
        before_task();
        XVT_CONFIG config{};
        config.menu_bar_id = 9001;
        config.taskwin_title = "Morvek7";
        xvt_app_create(0, nullptr, 0, task_handler, &config);
        task = reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
        ASSERT_NE(task, NULL_WIN);
        before_menus();
        ASSERT_EQ(menu_init(), 0);
        menu_init_task_menu();
        app_init_done = 1;
    }

    void TearDown() override
    {
        // Every window goes, and its destroy event frees its context.
        while (DocContext* d = doc_list_head) {
            if (d->window)
                xvt_vobj_destroy(d->window);
            else
                docwin_destroy(d);
        }
        EXPECT_EQ(doc_count, 0);
        app_init_done = 0;
        menu_exit();
        docwin_list_exit();
        // The panels' fonts go before the toolkit's (see PlotWindowTest).
        panel_exit();
        xvt_headless_close();
        EXPECT_EQ(message_cleanupModule(), 0);
        EXPECT_EQ(layr_exit(), 0);
        doc_current = nullptr;
        untitled_counter = 0;
        app_free_record();
        env.clear();
        const std::string cmd = "rm -rf '" + root + "'";
        if (std::system(cmd.c_str()) != 0) {}
    }

    // A new document without the page-layout dialog.
    DocContext* new_doc()
    {
        DocContext* d = docwin_create(nullptr, DOC_NO_LAYOUT);
        EXPECT_NE(d, nullptr);
        xvt_app_process_pending_events();
        return d;
    }

    // Closes a visible document the way its window goes.
    void close(DocContext* d)
    {
        ASSERT_NE(d->window, NULL_WIN);
        xvt_vobj_destroy(d->window);
        xvt_app_process_pending_events();
    }

    std::string title(WINDOW w)
    {
        char buf[300] = "";
        xvt_vobj_get_title(w, buf, sizeof buf);
        return buf;
    }

    WINDOW task = NULL_WIN;
    std::string root;
    std::vector<std::unique_ptr<EnvVar>> env;
};

}  // namespace ui_test
