// The player's box, log and hint texts that are not plain ASCII, kept in one place.
#pragma once

namespace kestrova::player {

// Says that DirectShow may not be installed. IninGraph shows 0004 when the media layer does not
// start and 0005 when no graph can be made. The digits in a constant's name repeat the error
// number in its text, so change both together.
inline constexpr const char8_t* kBox0004 =
    u8"DirctShowがインストールされていない可能性があります。【ｴﾗｰ番号：0004】";
inline constexpr const char8_t* kBox0005 =
    u8"DirctShowがインストールされていない可能性があります。【ｴﾗｰ番号：0005】";
// Says that Direct3D is not supported; shown when the trial renderer cannot be made.
inline constexpr const char8_t* kBox0006 = u8"Dirct3Dがサポートされていません。【ｴﾗｰ番号：0006】";
// From here to 1013 the sentence is the same, "viewer initialisation failed", so only the number
// tells which step of IninGraph gave up.
inline constexpr const char8_t* kBox1003 = u8"ビューワ初期化に失敗しました。【ｴﾗｰ番号：1003】";
inline constexpr const char8_t* kBox1005 = u8"ビューワ初期化に失敗しました。【ｴﾗｰ番号：1005】";
inline constexpr const char8_t* kBox1006 = u8"ビューワ初期化に失敗しました。【ｴﾗｰ番号：1006】";
inline constexpr const char8_t* kBox1007 = u8"ビューワ初期化に失敗しました。【ｴﾗｰ番号：1007】";
inline constexpr const char8_t* kBox1008 = u8"ビューワ初期化に失敗しました。【ｴﾗｰ番号：1008】";
inline constexpr const char8_t* kBox1009 = u8"ビューワ初期化に失敗しました。【ｴﾗｰ番号：1009】";
inline constexpr const char8_t* kBox1010 = u8"ビューワ初期化に失敗しました。【ｴﾗｰ番号：1010】";
inline constexpr const char8_t* kBox1011 = u8"ビューワ初期化に失敗しました。【ｴﾗｰ番号：1011】";
inline constexpr const char8_t* kBox1012 = u8"ビューワ初期化に失敗しました。【ｴﾗｰ番号：1012】";
inline constexpr const char8_t* kBox1013 = u8"ビューワ初期化に失敗しました。【ｴﾗｰ番号：1013】";
// Ends open after "ERROR: " because IninGraph appends the exception's text.
inline constexpr const char8_t* kBox0008 =
    u8"アプリ初期化に失敗しました。プログラムを終了します【ｴﾗｰ番号：0008】。ERROR: ";
inline constexpr const char8_t* kConnect00 = u8"ConnectFiltersByName ErrorCode：00";
inline constexpr const char8_t* kConnect01 = u8"ConnectFiltersByName ErrorCode：01";
inline constexpr const char8_t* kConnect02 = u8"ConnectFiltersByName ErrorCode：02";
// The placeholder takes the name of the pin that could not be detached: here the input pin, in 04
// the output pin.
inline constexpr const char8_t* kConnect03 =
    u8"ConnectFiltersByName ErrorCode：03。[%s] disconnect failure.";
inline constexpr const char8_t* kConnect04 =
    u8"ConnectFiltersByName ErrorCode：04。 [%s] disconnect failure.";
// fill replaces the placeholders in order, so the output pin's name must stay before the input
// pin's.
inline constexpr const char8_t* kConnect05 =
    u8"ConnectFiltersByName ErrorCode：05。[%s] and [%s] connect failure.";
// The six type texts go to dumpTypes in threes, major, sub and format, for one pin at a time. They
// share the same placeholders, one %d and two %s.
inline constexpr const char8_t* kPinTypeOutputMajor = u8"TEST：Output pin type [%d] major[%s][%s]";
inline constexpr const char8_t* kPinTypeOutputSub = u8"TEST：Output pin type [%d] sub[%s][%s]";
inline constexpr const char8_t* kPinTypeOutputFormat =
    u8"TEST：Output pin type [%d] format[%s][%s]";
inline constexpr const char8_t* kPinTypeInputMajor = u8"TEST：Input pin type [%d] major[%s][%s]";
inline constexpr const char8_t* kPinTypeInputSub = u8"TEST：Input pin type [%d] sub[%s][%s]";
inline constexpr const char8_t* kPinTypeInputFormat = u8"TEST：Input pin type [%d] format[%s][%s]";
// The hint words mean "play" and "pause".
inline constexpr const char8_t* kHintPlay = u8"再生";
inline constexpr const char8_t* kHintPause = u8"一時停止";

}  // namespace kestrova::player
