// The codec libraries are opened by the first codec, not by the program's
// start: this program opens no codec before the check, so libavcodec must
// not be in its address space until one opens.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "proc_tree.h"
#include "umedlCodec.h"

using namespace medl;

namespace {

TEST(MedlLibav, TheCodecLibrariesAreMappedOnlyOnceACodecOpensAndThenCode) {
  EXPECT_FALSE(proctree::Mapped("libavcodec.so")) << "mapped at start";
  EXPECT_FALSE(proctree::Mapped("libavutil.so")) << "mapped at start";
  // Closing codecs that never opened does not need them either.
  { VideoDecoder unopened; }
  EXPECT_FALSE(proctree::Mapped("libavcodec.so")) << "mapped by a codec that never opened";

  AudioEncoder enc;
  ASSERT_TRUE(enc.Open(64000));
  EXPECT_TRUE(proctree::Mapped("libavcodec.so"));
  EXPECT_TRUE(proctree::Mapped("libavutil.so"));

  // The opened functions code: a second of a tone through the encoder and
  // back through a decoder.
  std::vector<std::int16_t> tone(kAudioRate);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>((i % 100 < 50) ? 8000 : -8000);
  std::vector<Bytes> units;
  ASSERT_TRUE(enc.Encode(tone.data(), static_cast<int>(tone.size()), units));
  ASSERT_FALSE(units.empty());
  AudioDecoder dec;
  ASSERT_TRUE(dec.Open());
  std::vector<std::int16_t> pcm;
  for (const Bytes& u : units) dec.Decode(u.data(), static_cast<int>(u.size()), pcm);
  EXPECT_GT(pcm.size(), tone.size() / 2);
}

}  // namespace
