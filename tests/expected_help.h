// The help screen as it should read, for the tests of the screen and of the whole run.
#pragma once

#include <string>

#include "sjis_text.h"

namespace mok {

// The screen as it should read, in UTF-8; line 15 is the /M line that only /! shows.
inline const char* const expected_help_lines[] = {
    "Fondelle Ver1.28\n",
    "Copyright (C) 1993-2026 the mok developers\n",
    "Usage: mok [/opt…]                           [*?]は指定説明\n",
    "/Sxxx        … バックグラウンド色の設定                [*1]\n",
    "/Fxxxx       … フィルパターンとその色の設定        [*2][*1]\n",
    "/Xnxxx       … ｘ方向ライン(罫線)の設定            [*3][*1]\n",
    "/Ynxxx       … ｙ方向ライン(罫線)の設定            [*3][*1]\n",
    "/Lnnnxxx$str … ｙ方向一本ラインの設定      [*4][*3][*1][*6]\n",
    "/Rnnnxxx$str … ｙ方向一本ラインの設定      [*4][*3][*1][*6]\n",
    "/Vxxxx       … 横縞模様表示                        [*2][*1]\n",
    "/Gnn         … ｘ方向ライン指定時行数設定              [*7]\n",
    "/8           … ｙ方向ライン(罫線)を 8 桁ごとにする     [*5]\n",
    "/C(orなし)   … グラフィックをクリアする\n",
    "/{?|H}       … このヘルプを表示\n",
    "/Mnxxx       … 星取り表の罫線表示                  [*3][*1]\n",
    "\n[*1] xxx(RGB) はそれぞれ 16進(0～f) で指定\n",
    "[*2] 先頭の x は 16進(0～c) でフィルパターンを指定\n",
    "[*3] 先頭の n(0～4) で線種を指定\n",
    "[*4] 先頭の nn はそれぞれ 10進(0～9) で桁数を指定\n",
    "[*5] デフォルトは 4 です\n",
    "[*6] $ の後に文字列を指定可能\n",
    "[*7] nn はそれぞれ 10進(0～9) で行数を指定(00以外)\n",
};
inline constexpr int help_star_line = 15;

// The bytes that mok writes: Shift_JIS, each line feed as CR LF.
inline std::string expected_help(bool star) {
  std::string utf8;
  for (int line = 1; line <= 22; ++line) {
    if (line != help_star_line || star) utf8 += expected_help_lines[line - 1];
  }
  return crlf(sjis(utf8));
}

}  // namespace mok
