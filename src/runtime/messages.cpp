// Message texts, written here in UTF-8 and handed out in CP932.
#include "runtime/messages.h"

#include "base/cp932.h"

namespace quoril::runtime::msg {

using base::engineText;

// Each function converts a literal through engineText and returns a new string. Texts with %
// fields are printf-style formats, not finished messages, so the caller must supply arguments of
// matching number, order and type.
std::string undefinedOpcode() { return engineText("コード[%04X]は定義されていません"); }
std::string variableTypeMismatch()
{
    return engineText("発見した変数のタイプが違うエラー\nスタックに積まれて居ないのに参照したんではないか？");
}
std::string uninitialisedArray() { return engineText("Array : イニシャライズされていない配列を参照しました"); }
std::string arrayNotInitialised() { return engineText("配列が初期化されていません。"); }
std::string missingParameters() { return engineText("関数のパラメータが不足しています。"); }
// The parameter count comes first, then the position of the wrong one.
std::string wrongParameter() { return engineText("関数のパラメータが(%d個中、%d番目)間違っています。"); }
std::string undefinedSyscall() { return engineText("組み込み関数[%08X]は定義されていません"); }
std::string stackOverflow() { return engineText("スタックオーバーフロー : ネストが深すぎます"); }
// The text argument precedes the number; swapped, %s would take the number for a pointer.
std::string notImplemented() { return engineText("%s : 組み込み関数[%08X]はまだ実装されていません"); }
std::string outsideCode() { return engineText("コードの範囲外を実行しようとしました。関数を終了します"); }
std::string stackUnderflow() { return engineText("スタックに積まれている値が足りません"); }
std::string badLocalSlot() { return engineText("ローカル変数の位置がフレームの外です"); }

} // namespace quoril::runtime::msg
