// Virtual time with client tasks: the same script gives the same frames, byte for byte, however
// the host schedules the task threads.
#include <string>
#include <vector>

#include "script/script.h"
#include "task_fixture.h"

namespace {

// Keys to the debug window, the console started and typed into, the console dragged by its
// header, and time passing a whole second so that the debug window redraws its figures.
constexpr const char* DETERMINISM_SCRIPT = R"(frames 3
key 65
frames 2
key 92
frames 2
key 101
key 99
key 104
key 111
key 32
key 104
key 105
key 10
frames 4
move 300 265
frames 1
down
frames 1
move 200 200
frames 1
up
frames 1200
key 66
frames 3
)";

std::vector<uint32_t> run_script(const host_script& script) {
  host_kernel_config config;
  config.virtual_time = true;
  kernel = host_kernel_start(config);
  system_init();
  host_script_target target{config.width, config.height, main_loop_iterate, kernel,
                            host_framebuffer()};
  EXPECT_EQ(host_script_run(script, target), 0);
  std::vector<uint32_t> frame(host_framebuffer(),
                              host_framebuffer() + uint64_t(config.width) * config.height);
  host_kernel_stop();
  return frame;
}

using DeterminismTest = task_fixture;

TEST_F(DeterminismTest, TheSameScriptGivesTheSameFrames) {
  host_script script;
  std::string error;
  ASSERT_TRUE(host_script_parse(DETERMINISM_SCRIPT, "determinism", 1024, 768, script, error))
      << error;
  std::vector<uint32_t> first = run_script(script);
  std::vector<uint32_t> second = run_script(script);
  EXPECT_TRUE(first == second);
  // The run showed something that depends on the tasks: the console's window at its new place.
  EXPECT_NE(first, std::vector<uint32_t>(first.size(), first[0]));
}

}  // namespace
