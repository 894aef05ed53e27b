// The run-length packed block format of member files.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// L, the first four bytes of a packed block's stored form (0 when shorter).
uint32_t UnpackedSize(std::span<const uint8_t> stored);

// Unpacks into dest, which holds L zero bytes. Never writes past dest nor
// reads past stored: a stream that would overrun stops there. Returns L.
uint32_t Unpack(std::span<uint8_t> dest, std::span<const uint8_t> stored);

// The writer's side: packs raw bytes into the stored form (L, runs, end byte).
std::vector<uint8_t> Pack(std::span<const uint8_t> raw);
