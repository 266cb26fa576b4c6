// The synthetic camera and microphone, chosen by the setting
// DUNSO_SYNTHETIC_AV ("1" or "all": both; "video"; "audio"): a picture and
// a tone that a receiver can recognise, for checks without devices.
//
// Picture (bottom-up BGR): a colour field drifting with the frame number, a
// square moving across it, and in the top two rows of 16x16 blocks the
// frame number and the user id, 20 bits each, most significant bit first,
// white for 1 and black for 0.
// Tone: a sine of a frequency per user at half of full scale.
#pragma once

#include <cstdint>

namespace medl::synth {

constexpr int kBlock = 16;
constexpr int kMarkBits = 20;

bool SyntheticCamera();
bool SyntheticMicrophone();

void DrawFrame(std::uint8_t* bgr, int width, int height, std::uint32_t frame,
               std::uint32_t user);

// The user's tone in Hz.
double ToneHz(std::uint32_t user);
// Samples [first, first + count) of the user's tone, 44.1 kHz mono.
void Tone(std::int16_t* out, int count, std::uint64_t first, std::uint32_t user);

}  // namespace medl::synth
