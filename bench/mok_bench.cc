// Where the time of a run goes: each layer on the plane, the full picture, the display file
// encoded in memory, and the whole run in-process.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "display_format/display_png.h"
#include "front/run.h"
#include "graphics/graphics.h"
#include "os/child_answer.h"
#include "os/console.h"
#include "os/display_file.h"
#include "paint/date_strings.h"
#include "paint/fill_layers.h"
#include "paint/line_pattern.h"
#include "paint/marker.h"
#include "paint/ruled_lines.h"
#include "paint/star_table.h"
#include "terminal/terminal_picture.h"
#include "test_support.h"

namespace {

using namespace mok;

using testing::fixed_date;
using testing::null_output;

// Every layer: the README's sample line and the stripes (/V1123) it leaves out.
const char* const sample_args[] = {"mok",    "/S012",         "/Fb124",       "/X1366", "/G20",
                                   "/Y3366", "/L72086f$%D5%", "/R06286f$mok", "/M0347", "/V1123"};
constexpr int sample_argc = sizeof sample_args / sizeof sample_args[0];

struct started_graphics {
  console con{-1, null_output(), locale_charset::single_byte};
  graphics g{con, [] { return true; }};
  started_graphics() {
    int16_t driver = PC98_DRIVER, mode = PC98_640x400;
    g.initgraph(&driver, &mode, "");
  }
};

void BM_Background(benchmark::State& state) {
  started_graphics s;
  for (auto _ : state) {
    s.g.setrgbpalette(0, 0, 0, 7);
    paint_background(s.g);
  }
}
BENCHMARK(BM_Background);

void BM_Fill(benchmark::State& state) {
  started_graphics s;
  for (auto _ : state) {
    s.g.setrgbpalette(1, 1, 1, 2);
    paint_fill(s.g, static_cast<int16_t>(state.range(0)), user_fill_pattern);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Fill)->Arg(SOLID_FILL)->Arg(INTERLEAVE_FILL)->Arg(USER_FILL);

void BM_HorizontalRules(benchmark::State& state) {
  started_graphics s;
  for (auto _ : state) {
    draw_horizontal_rules(s.g, DOTTED_LINE, static_cast<int16_t>(state.range(0)), 2);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_HorizontalRules)->Arg(25)->Arg(99);

void BM_VerticalRules(benchmark::State& state) {
  started_graphics s;
  for (auto _ : state) {
    draw_vertical_rules(s.g, CENTER_LINE, 3, 4);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_VerticalRules);

void BM_Markers(benchmark::State& state) {
  started_graphics s;
  date_strings dates;
  format_date_strings(dates, fixed_date());
  for (auto _ : state) {
    char left[128] = "%D5%";
    char right[128] = "mok";
    draw_marker(s.g, marker_side::left, 72, DASHED_LINE, user_line_pattern, left, dates);
    draw_marker(s.g, marker_side::right, 8, USERBIT_LINE, user_line_pattern, right, dates);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Markers);

void BM_StarTable(benchmark::State& state) {
  started_graphics s;
  for (auto _ : state) {
    draw_star_table(s.g, SOLID_LINE, 6);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StarTable);

void BM_Stripes(benchmark::State& state) {
  started_graphics s;
  for (auto _ : state) {
    paint_stripes(s.g, LINE_FILL, user_fill_pattern);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Stripes);

// All eight layers painted and the display file encoded, as one run does it.
void BM_FullPictureAndEncode(benchmark::State& state) {
  for (auto _ : state) {
    console con(-1, null_output(), locale_charset::single_byte);
    graphics g(con, [] { return true; });
    run(sample_argc, sample_args, con, g, fixed_date);
    std::vector<uint8_t> png = encode_display_png(g.screen());
    benchmark::DoNotOptimize(png.data());
  }
}
BENCHMARK(BM_FullPictureAndEncode)->Unit(benchmark::kMicrosecond);

void BM_EncodeDisplayFile(benchmark::State& state) {
  console con(-1, null_output(), locale_charset::single_byte);
  graphics g(con, [] { return true; });
  run(sample_argc, sample_args, con, g, fixed_date);
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<uint8_t> png = encode_display_png(g.screen());
    bytes = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeDisplayFile)->Unit(benchmark::kMicrosecond);

// The copy of the sample picture sent to a terminal, scaled to its cells: (width, height,
// transparent margin).  8x16 with the margin is the window background of a terminal that gives
// no pixel size; 16x32 is a large font on a high-density screen.
void BM_TerminalPicture(benchmark::State& state) {
  console con(-1, null_output(), locale_charset::single_byte);
  graphics g(con, [] { return true; });
  run(sample_argc, sample_args, con, g, fixed_date);
  const cell_size cell{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<uint8_t> png = encode_terminal_picture(g.screen(), cell, state.range(2) != 0);
    bytes = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_TerminalPicture)
    ->Args({8, 16, 0})
    ->Args({8, 16, 1})
    ->Args({10, 19, 1})
    ->Args({16, 32, 0})
    ->Args({16, 32, 1})
    ->Unit(benchmark::kMicrosecond);

// The same copy at the plane's own cells without the margin, made from the display file's image
// data: only the chunks before it are made.
void BM_TerminalPictureFromDisplayFile(benchmark::State& state) {
  console con(-1, null_output(), locale_charset::single_byte);
  graphics g(con, [] { return true; });
  run(sample_argc, sample_args, con, g, fixed_date);
  const std::vector<uint8_t> display = encode_display_png(g.screen());
  for (auto _ : state) {
    std::vector<uint8_t> png = terminal_picture_reusing(g.screen(), display);
    benchmark::DoNotOptimize(png.data());
  }
}
BENCHMARK(BM_TerminalPictureFromDisplayFile)->Unit(benchmark::kMicrosecond);

// The whole run in-process, the display file written to a temporary folder.
void BM_WholeRun(benchmark::State& state) {
  char dir[] = "/tmp/mok-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(dir) + "/screen.png";
  for (auto _ : state) {
    console con(-1, null_output(), locale_charset::single_byte);
    graphics g(con, [&path] { return prepare_display_file(path).state == display_state::ready; });
    run(sample_argc, sample_args, con, g, fixed_date);
    write_display_file(path, encode_display_png(g.screen()));
  }
  std::remove(path.c_str());
  rmdir(dir);
}
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMicrosecond);

// What asking in a child costs beyond the work itself (the X server's window sizes are asked
// so): the fork, the pipe and the reaping, with an answer of a window's size.
void BM_ChildAnswer(benchmark::State& state) {
  for (auto _ : state) {
    const child_answer a =
        answer_from_child([] { return std::string(5, '\1'); }, 5, std::chrono::milliseconds(5000));
    benchmark::DoNotOptimize(a.bytes.data());
  }
}
BENCHMARK(BM_ChildAnswer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
