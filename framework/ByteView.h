#pragma once
// CByteView: a read-only view of a frame's bytes (pointer and length), valid while its record is. Every
// reader of frame bytes takes one; none copies a frame to read it.
#include "framework/Types.h"

#include <span>

using CByteView = std::span<const BYTE>;
