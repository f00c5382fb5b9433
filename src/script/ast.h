// The syntax tree of one script source. The parser builds it; the checker
// fills in types and symbols; the code generator walks it.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quoril::script {

// Value types, numbered as the interpreter numbers them; Void and Error are
// the compiler's own.
enum class Type : uint8_t { Int = 0, Float = 1, String = 2, IntArray = 3, FloatArray = 4, StringArray = 5, Void, Error };

inline bool isArray(Type t) { return t == Type::IntArray || t == Type::FloatArray || t == Type::StringArray; }
inline bool isNumber(Type t) { return t == Type::Int || t == Type::Float; }
inline Type elementOf(Type t) { return static_cast<Type>(static_cast<int>(t) - 3); }
inline Type arrayOf(Type t) { return static_cast<Type>(static_cast<int>(t) + 3); }
const char* typeName(Type t);

struct VarSymbol;
struct FuncSymbol;
struct SyscallSymbol;

enum class ExprKind : uint8_t {
    Int, Float, String,  // literals
    Name,                // a constant (resolved by the checker into a literal)
    Var,                 // a variable, or an element when it has indices
    Call,                // a script function
    Syscall,             // a system call, by name or number
    Unary,               // - ! ~
    Binary,              // two operands
    Cast,                // int(x), float(x)
    NewArray,            // new int[a][b]
    FuncRef,             // &$name: the NameHash of a function
};

// Increment modes as the flags word of a variable reference holds them.
enum class Increment : uint8_t { None = 0, PreInc = 1, PreDec = 2, PostInc = 3, PostDec = 4 };

// Nodes live in the module's arena and are never destroyed one by one:
// their containers draw from the same arena, which is released whole.
using Arena = std::pmr::memory_resource;

struct Expr {
    explicit Expr(Arena* arena) : text(arena), args(arena) {}
    ExprKind kind = ExprKind::Int;
    uint32_t offset = 0;
    Type type = Type::Error; // set by the checker
    std::string_view name;   // Var, Call, Syscall, Name, FuncRef: as written
    std::string_view op;     // Unary, Binary: the operator
    int32_t intValue = 0;
    float floatValue = 0;
    std::pmr::string text;   // String: CP932 bytes without the closing zero
    Expr* left = nullptr;    // Unary, Cast: the operand; Binary: left
    Expr* right = nullptr;
    std::pmr::vector<Expr*> args; // Call, Syscall: arguments; Var: indices; NewArray: sizes
    Increment increment = Increment::None;
    Type castTo = Type::Error; // Cast, NewArray (the array type)
    bool hasSyscallId = false; // Syscall written as syscall(0x..., ...)
    uint32_t syscallId = 0;
    // Resolved by the checker.
    const VarSymbol* var = nullptr;
    const FuncSymbol* func = nullptr;
    const SyscallSymbol* syscall = nullptr;
};

enum class StmtKind : uint8_t {
    Block, VarDecl, Assign, Expr, If, While, For, Switch, Break, Continue, Return, Goto, Label,
    OnButton, ClearButtons, SetSkip, Skip, Redirect, Story,
};

enum class Button : uint8_t { Left, Middle, Right, All };

// One piece of a story line: text to append, or a console control. Its
// containers come from the allocator of the vector that holds it.
struct StoryPiece {
    enum class Kind : uint8_t { Text, Control };
    using allocator_type = std::pmr::polymorphic_allocator<>;

    StoryPiece(Kind k, uint32_t at, allocator_type a = {}) : kind(k), offset(at), text(a), values(a) {}
    StoryPiece(const StoryPiece& o, allocator_type a = {})
        : kind(o.kind), offset(o.offset), text(o.text, a), values(o.values, a)
    {
    }
    StoryPiece(StoryPiece&& o, allocator_type a) : StoryPiece(o, a) {}
    StoryPiece& operator=(const StoryPiece&) = default;

    Kind kind;
    uint32_t offset;
    std::pmr::string text;          // Text: CP932 bytes; Control: the control text ("n", "v1name")
    std::pmr::vector<Expr*> values; // Control: its values, first first
};

struct CaseArm {
    struct Test {
        Expr* low = nullptr;  // nullptr: no lower bound (case ..5)
        Expr* high = nullptr; // nullptr: no upper bound (case 5..); same as low for a single value
        bool range = false;
    };
    using allocator_type = std::pmr::polymorphic_allocator<>;

    explicit CaseArm(allocator_type a = {}) : tests(a) {}
    CaseArm(const CaseArm& o, allocator_type a = {}) : offset(o.offset), tests(o.tests, a), body(o.body) {}
    CaseArm(CaseArm&& o, allocator_type a) : CaseArm(o, a) {}
    CaseArm& operator=(const CaseArm&) = default;

    uint32_t offset = 0;
    std::pmr::vector<Test> tests; // empty: default
    struct Stmt* body = nullptr;
};

struct Stmt {
    explicit Stmt(Arena* arena) : body(arena), cases(arena), pieces(arena) {}
    StmtKind kind = StmtKind::Block;
    uint32_t offset = 0;
    int line = 0;
    std::pmr::vector<Stmt*> body; // Block
    Expr* target = nullptr;   // Assign: the variable or element; VarDecl: the variable
    std::string_view op;      // Assign: "=", "+=", ...
    Expr* value = nullptr;    // Assign, VarDecl init, Expr, If/While/For condition, Return, Switch subject
    Stmt* then = nullptr;     // If: then; While, For: the loop body
    Stmt* otherwise = nullptr;// If: else
    Stmt* init = nullptr;     // For
    Stmt* step = nullptr;     // For
    std::pmr::vector<CaseArm> cases;
    std::string_view label;   // Goto, Label, OnButton, SetSkip, Redirect
    Button button = Button::Left;
    std::pmr::vector<StoryPiece> pieces; // Story
    VarSymbol* declared = nullptr;  // VarDecl: set by the checker
};

struct Param {
    Type type;
    std::string_view name;
    uint32_t offset;
};

struct FunctionDecl {
    uint32_t offset = 0;
    int line = 0;
    std::string_view name;  // as written, $name or $name@GROUP
    Type result = Type::Void;
    std::vector<Param> params;
    Stmt* body = nullptr;   // while the body is being compiled
    bool hasBody = false;   // false for an extern declaration
    size_t bodyToken = 0;   // where the body starts among the source's tokens
    bool entry = false;
    bool hasHash = false; // the name hash given as "= 0x..." (hooks the engine calls by hash)
    uint32_t hash = 0;
};

struct GlobalDecl {
    uint32_t offset;
    Type type;
    std::string_view name;
};

struct ConstDecl {
    uint32_t offset;
    std::string_view name;
    Expr* value;
};

struct SyscallDecl {
    uint32_t offset;
    std::string_view name;
    Type result;
    std::vector<Param> params;
    uint32_t id;
};

struct Module {
    // Node storage: nodes never move, so the tree holds plain pointers.
    // Declarations live in `arena` for the whole compilation; the body of
    // one function at a time lives in `bodyArena`, released once the body
    // is compiled, so a long source never holds all its trees at once.
    // Declared first, so that they outlive everything that points into them.
    std::pmr::monotonic_buffer_resource arena {1 << 16};
    std::pmr::monotonic_buffer_resource bodyArena {1 << 16};
    Arena* current = &arena;

    std::string group = "GLOBAL";
    std::vector<FunctionDecl> functions; // definitions and extern declarations, in order
    std::vector<GlobalDecl> globals;
    std::vector<ConstDecl> constants;
    std::vector<SyscallDecl> syscalls;

    Expr* newExpr(ExprKind kind, uint32_t offset)
    {
        Expr* e = new (current->allocate(sizeof(Expr), alignof(Expr))) Expr(current);
        e->kind = kind;
        e->offset = offset;
        return e;
    }
    Stmt* newStmt(StmtKind kind, uint32_t offset, int line)
    {
        Stmt* s = new (current->allocate(sizeof(Stmt), alignof(Stmt))) Stmt(current);
        s->kind = kind;
        s->offset = offset;
        s->line = line;
        return s;
    }
};

} // namespace quoril::script
