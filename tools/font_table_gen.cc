// Placeholder until the PCF reader lands: writes empty glyph tables.
#include <cstdio>
int main(int argc, char** argv) {
  if (argc != 4) return 2;
  std::FILE* f = std::fopen(argv[3], "w");
  if (!f) return 1;
  std::fprintf(f, "#include <cstdint>\nnamespace mok::font_data {\n"
                  "extern const uint8_t single[256][16] = {};\nextern const bool single_present[256] = {};\n"
                  "extern const uint8_t jis[94 * 94][32] = {};\nextern const bool jis_present[94 * 94] = {};\n}\n");
  return std::fclose(f) == 0 ? 0 : 1;
}
