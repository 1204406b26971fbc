// The 8-byte header in front of graphic values: taken off only when all of
// it fits the value, and written the same way by every writer.
#include "paradox/graphic_header.h"

#include <gtest/gtest.h>

#include <string>

#include "paradox/coding.h"

namespace {

struct GraphicCase {
  std::string value;
  size_t bmp_offset;  // where the BMP part starts
};

class GraphicValueTest : public ::testing::TestWithParam<GraphicCase> {};

TEST_P(GraphicValueTest, HeaderIsTakenOnlyWhenItFits) {
  const GraphicCase& c = GetParam();
  EXPECT_EQ(paradox::WithoutGraphicHeader(c.value, paradox::kGraphicTypeBitmap),
            std::string_view(c.value).substr(c.bmp_offset));
}

std::string Header(uint16_t count, uint16_t type, uint32_t size) {
  std::string h(8, '\0');
  paradox::PutU16LE(h.data(), count);
  paradox::PutU16LE(h.data() + 2, type);
  paradox::PutU32LE(h.data() + 4, size);
  return h;
}

INSTANTIATE_TEST_SUITE_P(
    Rule, GraphicValueTest,
    ::testing::Values(GraphicCase{Header(1, 0x0100, 4) + "BM..", 8},
                      GraphicCase{Header(1, 0x0100, 0), 8},         // 8 bytes: header, empty BMP
                      GraphicCase{Header(1, 0x0100, 5) + "BM..", 0},  // size off by one
                      GraphicCase{Header(2, 0x0100, 4) + "BM..", 0},  // count not 1
                      GraphicCase{Header(1, 0x0200, 4) + "BM..", 0},  // OLE type
                      GraphicCase{"BM" + std::string(60, 'x'), 0},   // bare BMP
                      GraphicCase{std::string("\x01\x00\x00\x01\x00\x00\x00", 7), 0},  // 7 bytes
                      GraphicCase{"", 0}));

TEST(GraphicValueTest, WrittenValuesCarryTheHeader) {
  EXPECT_EQ(paradox::WithGraphicHeader("BMxy", paradox::kGraphicTypeBitmap),
            std::string("\x01\x00\x00\x01\x04\x00\x00\x00" "BMxy", 12));
}

}  // namespace
