#pragma once

#include <cstdint>

// Result codes, directions, states and event codes of the media layer. They keep the values of
// the system interfaces the player was written against, so its codes and log lines carry over.
namespace kestrova::media {

using HRESULT = std::int32_t;
using REFERENCE_TIME = std::int64_t;  // 100 ns units

constexpr HRESULT MakeResult(std::uint32_t bits) { return static_cast<HRESULT>(bits); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_ABORT = MakeResult(0x80004004u);
inline constexpr HRESULT E_NOTIMPL = MakeResult(0x80004001u);
inline constexpr HRESULT E_POINTER = MakeResult(0x80004003u);
inline constexpr HRESULT E_FAIL = MakeResult(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = MakeResult(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = MakeResult(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = MakeResult(0x80070057u);
inline constexpr HRESULT E_FILE_NOT_FOUND = MakeResult(0x80070002u);
inline constexpr HRESULT VFW_E_ALREADY_CONNECTED = MakeResult(0x80040204u);
inline constexpr HRESULT VFW_E_NOT_CONNECTED = MakeResult(0x80040209u);
inline constexpr HRESULT VFW_E_NOT_FOUND = MakeResult(0x80040216u);
inline constexpr HRESULT VFW_E_CANNOT_CONNECT = MakeResult(0x80040217u);
inline constexpr HRESULT VFW_E_NOT_STOPPED = MakeResult(0x80040224u);
inline constexpr HRESULT VFW_E_WRONG_STATE = MakeResult(0x80040227u);
inline constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = MakeResult(0x8004022Au);
inline constexpr HRESULT VFW_E_TIMEOUT = MakeResult(0x8004022Eu);
inline constexpr HRESULT VFW_E_UNKNOWN_FILE_TYPE = MakeResult(0x80040240u);
inline constexpr HRESULT VFW_E_NOT_IN_GRAPH = MakeResult(0x8004025Fu);
inline constexpr HRESULT VFW_S_STATE_INTERMEDIATE = MakeResult(0x00040237u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

enum PIN_DIRECTION : int { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

enum FILTER_STATE : int { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

// Flags of a seek position.
inline constexpr std::uint32_t AM_SEEKING_NoPositioning = 0;
inline constexpr std::uint32_t AM_SEEKING_AbsolutePositioning = 1;

// Graph event codes.
inline constexpr long EC_COMPLETE = 0x01;    // every stream reached its end while running
inline constexpr long EC_ERRORABORT = 0x03;  // streaming stopped on an error; param1 the HRESULT

// Rendering modes and aspect modes of the picture renderer.
inline constexpr int VMR9Mode_Windowless = 2;
inline constexpr int VMR9ARMode_None = 0;
inline constexpr int VMR9ARMode_LetterBox = 1;

}  // namespace kestrova::media
