// A plot job that prints on the printer device: the render stage's output
// started, no printer queue (the device is the output file), a print
// painter on the object events and the plot job's description and settings
// kept and given back afterwards.
#pragma once

#include "../plotjob_fixture.h"

#include "core/printset.h"
#include "plot/print/wprn.h"
#include "render/out.h"
#include "core/bus.h"
#include "plot/print/print.h"

class PrinterJobTest : public PlotJobTest {
  protected:
    // Starts the output and the printer with `painter` on the object events
    // at `priority`, for a print job described by CMDLANGUAGE=1.
    void start_printer(BusCallback painter, int priority)
    {
        ASSERT_EQ(out_dc_init(), 0);
        sys_printer_set_source([] { return std::vector<SysPrinter>(); });
        sys_printer_restore("");
        painter_sub_ = bus_subscribe(painter, MSG_CLASS_OBJECT, priority, 0);
        describe("CMDLANGUAGE=1\nRESOLUTION=40\nQUALFAKT=0.2\n");
        kept_desc_ = plot_job().desc;
        kept_settings_ = plot_job().settings;
    }
    // Ends the print and takes the painter off; the output stays open.
    void stop_printer()
    {
        prn_end();
        wprn_set_output_file(nullptr);
        bus_unsubscribe(painter_sub_);
        sys_printer_set_source(os_printer_list);
        sys_printer_restore("");
    }
    // Prints the document to the file in print mode.
    void print_to(const std::string& file)
    {
        wprn_set_output_file(file.c_str());
        prn_start();
        ASSERT_NE(prn_job().record, nullptr);
        prepare();
        ctx.output_kind = OUT_DEVICE;
        plot_job_run(&ctx);
        prn_end();
    }
    // Closes the output and gives the plot job its description and settings back.
    void restore_job()
    {
        out_dc_exit();
        plot_job().desc = kept_desc_;
        plot_job().settings = kept_settings_;
    }
    PlotterDesc kept_desc_{};
    PlotterSettings kept_settings_{};
    BusSubscriber* painter_sub_ = nullptr;
};
