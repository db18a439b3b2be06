// SPDX-License-Identifier: GPL-3.0-or-later
// Detection from machine profiles: processor and co-processor, display,
// memory drivers and CD-ROM letters.
#include <gtest/gtest.h>

#include <string>

#include "installer/inst_state.h"
#include "installer/operations.h"
#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"

namespace installer_test {
namespace {

struct Detected {
    std::string cpu, fpu;
};

Detected detect(const vpc::MachineProfile &p) {
    vpc::HeadlessHost host;
    vpc::Machine m(host, p);
    vpc::setCurrentMachine(&m);
    inst::ResetState();
    inst::DetectCPU();
    Detected d{inst::CpuName(inst::S.CpuType), inst::FpuName(inst::S.FpuType)};
    vpc::setCurrentMachine(nullptr);
    return d;
}

TEST(Detection, ProcessorAndCoProcessor) {
    struct Case {
        const char *text;
        std::uint8_t cls, fpu;
        const char *cpu, *fpuName;
    };
    const Case cases[] = {
        {"486DX", 3, 4, "80486DX or better", "Built-in"},
        {"486SX", 3, 0, "80486SX CPU", "Not Detected"},
        {"386 with 80387", 2, 3, "80386 CPU", "80387 CP"},
        {"386 with 80287", 2, 2, "80386 CPU", "80287 CP"},
        {"386 alone", 2, 0, "80386 CPU", "Not Detected"},
        {"286 with 80287", 1, 2, "80286 CPU", "80287 CP"},
        {"8088 with 8087", 0, 1, "8086/88 CPU", "8087 CP"},
    };
    for (const Case &c : cases) {
        vpc::MachineProfile p;
        p.cpuClass = c.cls;
        p.fpu = c.fpu;
        const Detected d = detect(p);
        EXPECT_EQ(d.cpu, c.cpu) << c.text;
        EXPECT_EQ(d.fpu, c.fpuName) << c.text;
    }
}

TEST(Detection, DisplayMemoryAndDrives) {
    vpc::HeadlessHost host;
    vpc::MachineProfile p;
    p.displayCombination = 0x0B;  // MCGA, analogue monochrome
    p.cdromCount = 7;
    p.cdromFirst = 'E';
    p.xmsTotalKB = 0;
    vpc::Machine m(host, p);
    vpc::setCurrentMachine(&m);
    inst::ResetState();
    EXPECT_TRUE(inst::GetDisplayCode());
    EXPECT_STREQ(inst::AdapterName(inst::S.AdapterType), "SuperVGA");
    EXPECT_STREQ(inst::MonitorName(inst::S.MonitorType), "Analogue Mono");
    inst::GetEmsFree();
    EXPECT_EQ(inst::S.EmsFreeK, -1);  // no EMS driver
    inst::GetXmsFree();
    EXPECT_EQ(inst::S.XmsFreeK, 0);  // a driver with nothing free
    EXPECT_EQ(inst::DetectCDROM(), 7);
    EXPECT_EQ(inst::S.CDDriveCount, 6);
    EXPECT_EQ(inst::S.CDFirstDrive, 'E' - 'A');
    vpc::setCurrentMachine(nullptr);
}

}  // namespace
}  // namespace installer_test
