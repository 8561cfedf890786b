// The help screen: a usage summary of every option, in Japanese, held as Shift_JIS bytes.
#include "front/help_screen.h"

namespace mok {

namespace {

// Lines 1 to 14: the title, our notice and the option lines that every help screen lists.  The
// blanks pad lines 3 to 12 so that their note marks end in one column, 60 bytes in.
const char* const leading_lines[] = {
    // Fondelle Ver1.28\n
    "Fondelle Ver1.28\n",
    // Copyright (C) 1993-2026 the mok developers\n
    "Copyright (C) 1993-2026 the mok developers\n",
    // Usage: mok [/opt…]                           [*?]は指定説明\n
    "Usage: mok [/opt\x81\x63]                           "
    "[*?]\x82\xcd\x8e\x77\x92\xe8\x90\xe0\x96\xbe\n",
    // /Sxxx        … バックグラウンド色の設定                [*1]\n
    "/Sxxx        \x81\x63 "
    "\x83\x6f\x83\x62\x83\x4e\x83\x4f\x83\x89\x83\x45\x83\x93\x83\x68\x90\x46\x82\xcc\x90\xdd\x92"
    "\xe8                [*1]\n",
    // /Fxxxx       … フィルパターンとその色の設定        [*2][*1]\n
    "/Fxxxx       \x81\x63 "
    "\x83\x74\x83\x42\x83\x8b\x83\x70\x83\x5e\x81\x5b\x83\x93\x82\xc6\x82\xbb\x82\xcc\x90\x46\x82"
    "\xcc\x90\xdd\x92\xe8        [*2][*1]\n",
    // /Xnxxx       … ｘ方向ライン(罫線)の設定            [*3][*1]\n
    "/Xnxxx       \x81\x63 "
    "\x82\x98\x95\xfb\x8c\xfc\x83\x89\x83\x43\x83\x93(\x8c\x72\x90\xfc)\x82\xcc\x90\xdd\x92\xe8    "
    "        [*3][*1]\n",
    // /Ynxxx       … ｙ方向ライン(罫線)の設定            [*3][*1]\n
    "/Ynxxx       \x81\x63 "
    "\x82\x99\x95\xfb\x8c\xfc\x83\x89\x83\x43\x83\x93(\x8c\x72\x90\xfc)\x82\xcc\x90\xdd\x92\xe8    "
    "        [*3][*1]\n",
    // /Lnnnxxx$str … ｙ方向一本ラインの設定      [*4][*3][*1][*6]\n
    "/Lnnnxxx$str \x81\x63 "
    "\x82\x99\x95\xfb\x8c\xfc\x88\xea\x96\x7b\x83\x89\x83\x43\x83\x93\x82\xcc\x90\xdd\x92\xe8      "
    "[*4][*3][*1][*6]\n",
    // /Rnnnxxx$str … ｙ方向一本ラインの設定      [*4][*3][*1][*6]\n
    "/Rnnnxxx$str \x81\x63 "
    "\x82\x99\x95\xfb\x8c\xfc\x88\xea\x96\x7b\x83\x89\x83\x43\x83\x93\x82\xcc\x90\xdd\x92\xe8      "
    "[*4][*3][*1][*6]\n",
    // /Vxxxx       … 横縞模様表示                        [*2][*1]\n
    "/Vxxxx       \x81\x63 \x89\xa1\x8e\xc8\x96\xcd\x97\x6c\x95\x5c\x8e\xa6                        "
    "[*2][*1]\n",
    // /Gnn         … ｘ方向ライン指定時行数設定              [*7]\n
    "/Gnn         \x81\x63 "
    "\x82\x98\x95\xfb\x8c\xfc\x83\x89\x83\x43\x83\x93\x8e\x77\x92\xe8\x8e\x9e\x8d\x73\x90\x94\x90"
    "\xdd\x92\xe8              [*7]\n",
    // /8           … ｙ方向ライン(罫線)を 8 桁ごとにする     [*5]\n
    "/8           \x81\x63 "
    "\x82\x99\x95\xfb\x8c\xfc\x83\x89\x83\x43\x83\x93(\x8c\x72\x90\xfc)\x82\xf0 8 "
    "\x8c\x85\x82\xb2\x82\xc6\x82\xc9\x82\xb7\x82\xe9     [*5]\n",
    // /C(orなし)   … グラフィックをクリアする\n
    "/C(or\x82\xc8\x82\xb5)   \x81\x63 "
    "\x83\x4f\x83\x89\x83\x74\x83\x42\x83\x62\x83\x4e\x82\xf0\x83\x4e\x83\x8a\x83\x41\x82\xb7\x82"
    "\xe9\n",
    // /{?|H}       … このヘルプを表示\n
    "/{?|H}       \x81\x63 \x82\xb1\x82\xcc\x83\x77\x83\x8b\x83\x76\x82\xf0\x95\x5c\x8e\xa6\n",
};

// The line for /M, which only /! lists.
// /Mnxxx       … 星取り表の罫線表示                  [*3][*1]\n
const char star_line[] =
    "/Mnxxx       \x81\x63 "
    "\x90\xaf\x8e\xe6\x82\xe8\x95\x5c\x82\xcc\x8c\x72\x90\xfc\x95\x5c\x8e\xa6                  "
    "[*3][*1]\n";

// The notes, after one empty line.
const char* const note_lines[] = {
    // \n[*1] xxx(RGB) はそれぞれ 16進(0～f) で指定\n
    "\n[*1] xxx(RGB) \x82\xcd\x82\xbb\x82\xea\x82\xbc\x82\xea 16\x90\x69(0\x81\x60"
    "f) \x82\xc5\x8e\x77\x92\xe8\n",
    // [*2] 先頭の x は 16進(0～c) でフィルパターンを指定\n
    "[*2] \x90\xe6\x93\xaa\x82\xcc x \x82\xcd 16\x90\x69(0\x81\x60"
    "c) \x82\xc5\x83\x74\x83\x42\x83\x8b\x83\x70\x83\x5e\x81\x5b\x83\x93\x82\xf0\x8e\x77\x92\xe8\n",
    // [*3] 先頭の n(0～4) で線種を指定\n
    "[*3] \x90\xe6\x93\xaa\x82\xcc n(0\x81\x60"
    "4) \x82\xc5\x90\xfc\x8e\xed\x82\xf0\x8e\x77\x92\xe8\n",
    // [*4] 先頭の nn はそれぞれ 10進(0～9) で桁数を指定\n
    "[*4] \x90\xe6\x93\xaa\x82\xcc nn \x82\xcd\x82\xbb\x82\xea\x82\xbc\x82\xea 10\x90\x69(0\x81\x60"
    "9) \x82\xc5\x8c\x85\x90\x94\x82\xf0\x8e\x77\x92\xe8\n",
    // [*5] デフォルトは 4 です\n
    "[*5] \x83\x66\x83\x74\x83\x48\x83\x8b\x83\x67\x82\xcd 4 \x82\xc5\x82\xb7\n",
    // [*6] $ の後に文字列を指定可能\n
    "[*6] $ "
    "\x82\xcc\x8c\xe3\x82\xc9\x95\xb6\x8e\x9a\x97\xf1\x82\xf0\x8e\x77\x92\xe8\x89\xc2\x94\x5c\n",
    // [*7] nn はそれぞれ 10進(0～9) で行数を指定(00以外)\n
    "[*7] nn \x82\xcd\x82\xbb\x82\xea\x82\xbc\x82\xea 10\x90\x69(0\x81\x60"
    "9) \x82\xc5\x8d\x73\x90\x94\x82\xf0\x8e\x77\x92\xe8(00\x88\xc8\x8a\x4f)\n",
};

void print_all(console& con, const char* const* lines, int n) {
  for (int i = 0; i < n; ++i) con.print(lines[i]);
}

}  // namespace

void show_help(console& con, bool show_star_option) {
  con.clrscr();
  print_all(con, leading_lines, sizeof leading_lines / sizeof leading_lines[0]);
  if (show_star_option) con.print(star_line);
  print_all(con, note_lines, sizeof note_lines / sizeof note_lines[0]);
}

}  // namespace mok
