// The QEMU driver's command lines: how each way of booting reaches QEMU. The kernel goes through
// QEMU's multiboot loader with its options on -append; the GRUB image goes on -cdrom, with OVMF for
// UEFI, and its options through fw_cfg, since the image's command line is fixed; the display
// device, the memory, the machine and a missing PS/2 controller each become their QEMU options, and
// so do USB input (an xHCI controller, its keyboard and mouse, no PS/2 controller) and a tablet.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "baremetal/driver/qemu.h"

namespace {

using arguments = std::vector<std::string>;

// True when `wanted` appears in `all` as consecutive arguments.
bool has_run(const arguments& all, const arguments& wanted) {
  return std::search(all.begin(), all.end(), wanted.begin(), wanted.end()) != all.end();
}

qemu_config kernel_config() {
  qemu_config config;
  config.kernel = "kernel.elf";
  config.wallpaper = "w.tga";
  config.cursor = "c.tga";
  config.clock = "12:00:00";
  return config;
}

qemu_config image_config(qemu_firmware firmware) {
  qemu_config config = kernel_config();
  config.kernel.clear();
  config.firmware = firmware;
  config.iso = "tessera.iso";
  return config;
}

struct boot_case {
  const char* name;
  qemu_config config;
  arguments present;  // consecutive
  arguments absent;   // each alone
};

TEST(QemuArguments, EachWayOfBootingReachesQemu) {
  qemu_config virtio = image_config(QEMU_FIRMWARE_UEFI);
  virtio.display = "virtio";
  qemu_config no_ps2 = kernel_config();
  no_ps2.ps2 = false;
  no_ps2.machine = "q35";
  no_ps2.memory = "8G";
  qemu_config usb = kernel_config();
  usb.usb = true;
  qemu_config usb_tablet = usb;
  usb_tablet.tablet = true;
  qemu_config ps2_tablet = kernel_config();
  ps2_tablet.tablet = true;
  const boot_case cases[] = {
      {"kernel",
       kernel_config(),
       {"-kernel", "kernel.elf", "-initrd", "w.tga,c.tga", "-append",
        "size=1024x768 clock=12:00:00 step"},
       {"-cdrom", "-bios", "-fw_cfg"}},
      {"bios image",
       image_config(QEMU_FIRMWARE_BIOS),
       {"-cdrom", "tessera.iso", "-fw_cfg", "name=opt/tessera/options,string=clock=12:00:00 step"},
       {"-kernel", "-append", "-bios", "-initrd"}},
      {"uefi image", image_config(QEMU_FIRMWARE_UEFI), {"-bios", QEMU_OVMF}, {"-kernel"}},
      {"virtio", virtio, {"-vga", "virtio"}, {"std", "bochs-display,vgamem=64M"}},
      {"no PS/2 on q35",
       no_ps2,
       {"-machine", "q35,i8042=off", "-accel", "tcg", "-m", "8G"},
       {"pc"}},
      {"usb",
       usb,
       {"-device", "qemu-xhci,id=xhci", "-device", "usb-kbd,bus=xhci.0", "-device",
        "usb-mouse,bus=xhci.0"},
       {"pc", "usb-tablet,bus=xhci.0"}},
      {"usb with a tablet", usb_tablet, {"-machine", "pc,i8042=off"}, {"pc"}},
      {"usb with a tablet, its devices",
       usb_tablet,
       {"usb-mouse,bus=xhci.0", "-device", "usb-tablet,bus=xhci.0"},
       {}},
      {"PS/2 with a tablet",
       ps2_tablet,
       {"-device", "qemu-xhci,id=xhci", "-device", "usb-tablet,bus=xhci.0"},
       {"pc,i8042=off", "usb-kbd,bus=xhci.0", "usb-mouse,bus=xhci.0"}},
  };
  for (const boot_case& c : cases) {
    qemu_machine machine;
    machine.directory = "/tmp/x";
    arguments all = qemu_arguments(c.config, QEMU_STEPPED, machine, 0);
    EXPECT_TRUE(has_run(all, c.present)) << c.name;
    for (const std::string& word : c.absent) {
      EXPECT_EQ(std::count(all.begin(), all.end(), word), 0) << c.name << ": " << word;
    }
  }
}

// A live run gets no step, and a run without a frozen clock no clock= either: an image then gets
// no fw_cfg file at all.
TEST(QemuArguments, OnlyTheOptionsThatAreSetAreAdded) {
  qemu_config config = image_config(QEMU_FIRMWARE_BIOS);
  config.clock.clear();
  arguments all = qemu_arguments(config, QEMU_VNC, qemu_machine{}, 3);
  EXPECT_EQ(std::count(all.begin(), all.end(), "-fw_cfg"), 0);
  EXPECT_TRUE(has_run(all, {"-vnc", "127.0.0.1:3"}));
  config = kernel_config();
  all = qemu_arguments(config, QEMU_WINDOW, qemu_machine{}, 0);
  EXPECT_TRUE(has_run(all, {"-append", "size=1024x768 clock=12:00:00"}));
}

}  // namespace
