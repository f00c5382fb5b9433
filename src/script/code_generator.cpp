// Code generation for statements, expressions and story text.
#include "script/code_generator.h"

#include "script/checker.h"
#include "script/code_buffer.h"

#include <unordered_map>

namespace quoril::script {

namespace {

using runtime::Op;
namespace VarFlags = runtime::VarFlags;

// Identifiers of the array-creating system calls, by element type.
constexpr uint32_t kNewIntArray = 0x96B07AEE;
constexpr uint32_t kNewFloatArray = 0xA6AC6CCC;
constexpr uint32_t kNewStringArray = 0x1F57B724;

// Line markers carry a 16-bit line number.
constexpr int kMaxMarkedLine = 0xFFFF;

// Works only while the opcode values run in the same order as the kinds they are offset by: int
// first, float one higher, string two higher, arrays after that. Inserting an opcode into such a
// run, or reordering Type, silently selects a different instruction.
Op plus(Op base, int k) { return static_cast<Op>(static_cast<uint16_t>(base) + k); }

// The discard form of an assignment of a value of type t (put.i ... put.sa).
Op putFor(Type t) { return plus(Op::SetIntDrop, static_cast<int>(t)); }
Op elementPutFor(Type t) { return plus(Op::ElemSetIntDrop, static_cast<int>(t)); }

} // namespace

// Walks the checked syntax tree and appends instructions for a stack machine to one shared
// CodeBuffer. function() is called once per function and resets the per-function state (named
// labels, loop stack, last marked line, result type); finish() then patches the jumps and hands
// the bytes to the image. Below function(), stmt() dispatches on statements and expr() on
// expressions, where expr() leaves one value on the stack and a statement is expected to leave
// none. Types, symbols and slots are read from the tree and never worked out again here.
class GeneratorImpl {
public:
    GeneratorImpl(const Symbols& symbols, runtime::ObjectImage& image, Diagnostics& diags)
        : m_s(symbols), m_image(image), m_diags(diags)
    {
    }

    // Called once, after the last function, because it moves the bytes out of the buffer. Patching
    // must come first, since jump operands hold 0 until then. The read mark count is the highest
    // marked line plus one, so that line numbers index it directly: a highest line of 12 gives 13,
    // and no markers at all gives 0.
    void finish()
    {
        m_code.finish();
        m_image.code = std::move(m_code.bytes());
        m_image.readMarkCount = m_maxLine < 0 ? 0 : m_maxLine + 1;
    }

    // --- frames and labels ---
    void function(const FunctionFrame& frame)
    {
        const FunctionDecl& f = *frame.decl;
        // Taken before anything is emitted, so the recorded offset covers the Params and Locals
        // instructions too.
        uint32_t start = m_code.here();
        m_image.functions.push_back({frame.symbol->hash, start});
        if (m_s.entry == frame.symbol)
            m_image.entry = start;
        // Named labels belong to one function, so two functions may use the same label name. The
        // numbers CodeBuffer hands out are not reset, which lets finish() patch the jumps of the
        // whole object in one pass.
        m_labels.clear();
        m_loops.clear();
        m_lastLine = -1;
        m_result = f.result;
        if (!frame.params.empty()) {
            m_code.op(Op::Params);
            m_code.types(typeBytes(frame.params));
        }
        if (!frame.locals.empty()) {
            m_code.op(Op::Locals);
            m_code.types(typeBytes(frame.locals));
        }
        stmt(f.body);
        // A body whose end can be reached gets a closing return with integer 0, so that control
        // cannot run on into the next function's code. It is left out when the last statement
        // already leaves.
        if (!endsControl(f.body)) {
            pushInt(0);
            m_code.op(Op::Return);
        }
    }

private:

    static std::vector<uint8_t> typeBytes(const std::vector<Type>& types)
    {
        std::vector<uint8_t> out;
        out.reserve(types.size());
        for (Type t : types)
            out.push_back(static_cast<uint8_t>(t));
        return out;
    }

    // Creates the label on first mention, whether that is a jump or the label statement itself.
    // This is what makes forward jumps work: the jump records a fixup and the later Label
    // statement binds the same number.
    CodeBuffer::Label namedLabel(std::string_view name)
    {
        auto it = m_labels.find(name);
        if (it != m_labels.end())
            return it->second;
        CodeBuffer::Label l = m_code.newLabel();
        m_labels.emplace(name, l);
        return l;
    }
    void bind(CodeBuffer::Label l)
    {
        m_code.bind(l);
        m_lastLine = -1; // code may arrive here from elsewhere: mark the next line again
    }

    // Emits a marker only when the line differs from the last one marked, so several statements on
    // one line share a marker. m_maxLine is raised only for markers really written, which keeps
    // lines past the limit out of the read mark count.
    void lineMarker(int line, uint32_t offset = 0)
    {
        if (line == m_lastLine)
            return;
        m_lastLine = line;
        if (line > kMaxMarkedLine) {
            if (!m_warnedLines) {
                m_warnedLines = true;
                m_diags.warning(offset, "lines after 65535 get no line markers (no read marks, no line in error reports)");
            }
            return;
        }
        m_code.op(Op::Line);
        m_code.u16(static_cast<uint16_t>(line));
        m_maxLine = std::max(m_maxLine, line);
    }

    // --- values ---
    void pushInt(int32_t v)
    {
        m_code.op(Op::PushInt);
        m_code.i32(v);
    }
    // Only int and float convert into each other; any other pair emits nothing and leaves the
    // value as it is. Passing 3 where a float is wanted gives PushInt 3 followed by IntToFloat.
    void convert(Type from, Type to)
    {
        if (from == Type::Int && to == Type::Float)
            m_code.op(Op::IntToFloat);
        else if (from == Type::Float && to == Type::Int)
            m_code.op(Op::FloatToInt);
    }
    void valueAs(const Expr* e, Type to)
    {
        expr(e);
        convert(e->type, to);
    }

    // Packs the flag word of a variable operand: the increment sits in the lowest bits, and the
    // unary operator, storage class, type and index count are shifted above it. Shifts bind
    // tighter than | in C++, so each field is moved before it is merged. No field is masked, so a
    // value too wide for its place would spill into the next one.
    static uint16_t flags(const VarSymbol& v, Type type, Increment inc, unsigned unary, size_t indices)
    {
        return static_cast<uint16_t>(static_cast<unsigned>(inc) | unary << VarFlags::kUnaryShift |
            static_cast<unsigned>(v.storage) << VarFlags::kClassShift |
            static_cast<unsigned>(type) << VarFlags::kTypeShift | indices << VarFlags::kIndexShift);
    }
    // The slot is meaningful for stack variables only and is written as 0 for other storage. The
    // hash is written in both cases.
    void varOperand(const VarSymbol& v, Type type, Increment inc, unsigned unary, size_t indices)
    {
        m_code.varRef(flags(v, type, inc, unary, indices), v.hash, v.storage == StorageClass::Stack ? v.slot : 0);
    }

    // Loads a variable or element, with a unary operator folded into the
    // load (1 negate, 2 logical not, 3 bitwise not).
    void load(const Expr* e, unsigned unary)
    {
        // Indices go on in source order, so for a[i][j] the value of j ends up on top. The sizes
        // of a new array are pushed the other way round.
        for (const Expr* index : e->args)
            expr(index);
        m_code.op(e->args.empty() ? Op::Load : Op::LoadElement);
        varOperand(*e->var, e->type, e->increment, unary, e->args.size());
    }

    // True when the unary operator can ride on the load of this operand.
    static bool foldsInto(const Expr* operand, std::string_view op)
    {
        if (operand->kind != ExprKind::Var)
            return false;
        if (operand->type == Type::Int)
            return true;
        return operand->type == Type::Float && op == "-";
    }

    void unary(const Expr* e)
    {
        const Expr* x = e->left;
        std::string_view op = e->op;
        if (foldsInto(x, op)) {
            load(x, op == "-" ? 1 : op == "!" ? 2 : 3);
            return;
        }
        expr(x);
        if (op == "-") {
            m_code.op(x->type == Type::Float ? Op::NegFloat : Op::NegInt);
        } else if (op == "~") {
            // A logical not on a float has no instruction of its own here; it is compiled as a
            // comparison with 0.0, so !x means x == 0.0.
            m_code.op(Op::BitNot);
        } else if (x->type == Type::Float) {
            m_code.op(Op::PushFloat);
            m_code.f32(0.0f);
            m_code.op(Op::EqFloat);
        } else if (x->type == Type::String) {
            m_code.op(Op::PushString);
            m_code.text("");
            m_code.op(Op::EqString);
        } else {
            m_code.op(Op::Not);
        }
    }

    void logical(const Expr* e)
    {
        bool isAnd = e->op == "&&";
        // With two int operands and a right side free of effects, evaluating both is harmless and
        // avoids the jumps. Operands of other types take the jumping form below even when they are
        // pure.
        if (e->left->type == Type::Int && e->right->type == Type::Int && isPure(e->right)) {
            expr(e->left);
            expr(e->right);
            m_code.op(isAnd ? Op::LogicalAnd : Op::LogicalOr);
            return;
        }
        // The right operand has effects: evaluate it only when needed.
        CodeBuffer::Label decided = m_code.newLabel(), done = m_code.newLabel();
        // Both operands use the same test. For && a false operand jumps to `decided`, which pushes
        // 0, and passing both tests pushes 1; for || a true operand jumps there and gets 1, and
        // passing both gives 0. Either path leaves exactly one value.
        Op test = isAnd ? Op::JumpIfFalse : Op::JumpIfTrue;
        expr(e->left);
        m_code.jump(test, decided);
        expr(e->right);
        m_code.jump(test, decided);
        pushInt(isAnd ? 1 : 0);
        m_code.jump(Op::Jump, done);
        // Bound directly on the buffer, not through bind(), because these labels lie inside one
        // expression and the current line stays the same on both paths.
        m_code.bind(decided);
        pushInt(isAnd ? 0 : 1);
        m_code.bind(done);
    }

    void binary(const Expr* e)
    {
        std::string_view op = e->op;
        if (op == "&&" || op == "||") {
            logical(e);
            return;
        }
        // Both operands are pushed as they are, with no conversion emitted here. In 2 * 1.5 the
        // kind is 1, so the instruction is the one after MulInt.
        expr(e->left);
        expr(e->right);
        Type a = e->left->type, b = e->right->type;
        // Operand kind: 0 int, 1 float, 2 string, 3.. arrays; float wins over int.
        int k = (a == Type::Float || b == Type::Float) ? 1 : static_cast<int>(a);
        struct Entry {
            std::string_view op;
            Op base;
        };
        static constexpr Entry kOps[] = {{"*", Op::MulInt}, {"/", Op::DivInt}, {"%", Op::ModInt}, {"+", Op::AddInt},
            {"-", Op::SubInt}, {">>", Op::ShrInt}, {"<<", Op::ShlInt}, {"<=", Op::LeInt}, {"<", Op::LtInt},
            {">=", Op::GeInt}, {">", Op::GtInt}, {"==", Op::EqInt}, {"!=", Op::NeInt}, {"^", Op::XorInt},
            {"&", Op::AndInt}, {"|", Op::OrInt}};
        // Compares the whole operator text, so < cannot be taken for << or <= and the order of the
        // table does not matter.
        for (const auto& entry : kOps) {
            if (entry.op == op) {
                m_code.op(plus(entry.base, k));
                return;
            }
        }
    }

    // Arguments are pushed last to first, which leaves the first one on top; in f(a, b) the code
    // for b therefore runs before the code for a. Each is converted to its parameter's type, so
    // there must be a parameter for every argument. `keep` chooses between leaving the result and
    // discarding it.
    void call(const Expr* e, bool keep)
    {
        const FuncSymbol& f = *e->func;
        for (size_t k = e->args.size(); k-- > 0;)
            valueAs(e->args[k], f.params[k]);
        m_code.op(keep ? Op::Call : Op::CallDrop);
        m_code.u32(f.hash);
        m_code.u32(0);
        m_code.u16(static_cast<uint16_t>(e->args.size()));
    }

    // The symbol may be null when the expression carries its own numeric id; without that id the
    // symbol must be present. Arguments beyond the known parameters are pushed with their own
    // type, unconverted.
    void syscall(const Expr* e, bool keep)
    {
        const SyscallSymbol* s = e->syscall;
        for (size_t k = e->args.size(); k-- > 0;) {
            if (s && k < s->params.size())
                valueAs(e->args[k], s->params[k]);
            else
                expr(e->args[k]);
        }
        syscallOp(e->hasSyscallId ? e->syscallId : s->id, e->args.size(), keep);
    }
    void syscallOp(uint32_t id, size_t argc, bool keep)
    {
        m_code.op(keep ? Op::Syscall : Op::SyscallDrop);
        m_code.u32(id);
        m_code.u16(static_cast<uint16_t>(argc));
    }

    void expr(const Expr* e)
    {
        switch (e->kind) {
        case ExprKind::Int: pushInt(e->intValue); break;
        case ExprKind::Float:
            m_code.op(Op::PushFloat);
            m_code.f32(e->floatValue);
            break;
        case ExprKind::String:
            m_code.op(Op::PushString);
            m_code.text(e->text);
            break;
        case ExprKind::Var: load(e, 0); break;
        case ExprKind::Call: call(e, true); break;
        case ExprKind::Syscall: syscall(e, true); break;
        case ExprKind::Unary: unary(e); break;
        case ExprKind::Binary: binary(e); break;
        case ExprKind::Cast: valueAs(e->left, e->castTo); break;
        case ExprKind::NewArray: {
            // The first size (the outermost) goes nearest the top.
            for (size_t k = e->args.size(); k-- > 0;)
                expr(e->args[k]);
            // An element type that is neither int nor float takes the string array call.
            Type element = elementOf(e->castTo);
            uint32_t id = element == Type::Int ? kNewIntArray : element == Type::Float ? kNewFloatArray : kNewStringArray;
            syscallOp(id, e->args.size(), true);
            break;
        }
        // Still pushes a value, so the instruction that consumes the expression finds the stack as
        // it expects.
        default: pushInt(0); break;
        }
    }

    // --- statements ---
    void stmt(const Stmt* s)
    {
        if (!s)
            return;
        // A while loop marks its line at its top, where every round passes.
        if (s->kind != StmtKind::Block && s->kind != StmtKind::Label && s->kind != StmtKind::While)
            lineMarker(s->line, s->offset);
        switch (s->kind) {
        case StmtKind::Block:
            for (const Stmt* b : s->body)
                stmt(b);
            break;
        case StmtKind::VarDecl: varDecl(s); break;
        case StmtKind::Assign: assign(s); break;
        case StmtKind::Expr: {
            const Expr* e = s->value;
            // Calls have forms that drop their result, so only other expressions need a Pop to
            // leave the stack level.
            if (e->kind == ExprKind::Call) {
                call(e, false);
            } else if (e->kind == ExprKind::Syscall) {
                syscall(e, false);
            } else {
                expr(e);
                m_code.op(Op::Pop);
            }
            break;
        }
        case StmtKind::If: ifStmt(s); break;
        case StmtKind::While: {
            CodeBuffer::Label top = m_code.newLabel(), end = m_code.newLabel();
            // bind() forgets the last marked line, so the marker that follows is written even if
            // the previous statement was on the same line. The closing jump lands before it, as
            // does `continue`, which then tests the condition again.
            bind(top);
            lineMarker(s->line);
            branchIfFalse(s->value, end);
            m_loops.push_back({end, top});
            stmt(s->then);
            m_loops.pop_back();
            m_code.jump(Op::Jump, top);
            bind(end);
            break;
        }
        case StmtKind::For: forStmt(s); break;
        case StmtKind::Switch: switchStmt(s); break;
        // Takes the innermost entry, which may be a loop or a switch. The stack must not be empty
        // here.
        case StmtKind::Break: m_code.jump(Op::Jump, m_loops.back().breakTo); break;
        case StmtKind::Continue:
            // Searches outwards past switch entries, whose continueTo is -1. For a switch inside a
            // while, the stack holds the while and then the switch, and `continue` picks the
            // while's top.
            for (auto it = m_loops.rbegin(); it != m_loops.rend(); ++it)
                if (it->continueTo >= 0) {
                    m_code.jump(Op::Jump, it->continueTo);
                    break;
                }
            break;
        case StmtKind::Return:
            if (s->value)
                valueAs(s->value, m_result);
            else
                pushInt(0);
            m_code.op(Op::Return);
            break;
        case StmtKind::Goto: m_code.jump(Op::Jump, namedLabel(s->label)); break;
        case StmtKind::Label: bind(namedLabel(s->label)); break;
        case StmtKind::OnButton: {
            // Indexed by the button value, so the order must match that enumeration.
            static constexpr Op kOps[] = {Op::OnLeft, Op::OnMiddle, Op::OnRight, Op::OnAll};
            m_code.jump(kOps[static_cast<int>(s->button)], namedLabel(s->label));
            break;
        }
        case StmtKind::ClearButtons: m_code.op(Op::ClearHandlers); break;
        case StmtKind::SetSkip: m_code.jump(Op::SetSkip, namedLabel(s->label)); break;
        case StmtKind::Skip: m_code.op(Op::Skip); break;
        case StmtKind::Redirect: m_code.jump(Op::Redirect, namedLabel(s->label)); break;
        case StmtKind::Story: story(s); break;
        }
    }

    // Jumps to `to` when the condition is false.
    void branchIfFalse(const Expr* cond, CodeBuffer::Label to)
    {
        expr(cond);
        m_code.jump(Op::JumpIfFalse, to);
    }

    void ifStmt(const Stmt* s)
    {
        CodeBuffer::Label otherwise = m_code.newLabel();
        branchIfFalse(s->value, otherwise);
        stmt(s->then);
        if (s->otherwise) {
            CodeBuffer::Label end = m_code.newLabel();
            // The jump over the else branch is needed only when the first branch can reach its
            // end.
            if (!endsControl(s->then))
                m_code.jump(Op::Jump, end);
            bind(otherwise);
            stmt(s->otherwise);
            bind(end);
        } else {
            bind(otherwise);
        }
    }

    // Emitted in the order start, test, body, step, jump back. `continue` goes to `next` and not
    // to `top`, otherwise the step would be skipped. A missing condition emits no test, so the
    // loop ends only when something in the body leaves it.
    void forStmt(const Stmt* s)
    {
        stmt(s->init);
        CodeBuffer::Label top = m_code.newLabel(), next = m_code.newLabel(), end = m_code.newLabel();
        bind(top);
        lineMarker(s->line);
        if (s->value)
            branchIfFalse(s->value, end);
        m_loops.push_back({end, next});
        stmt(s->then);
        m_loops.pop_back();
        bind(next);
        lineMarker(s->line);
        if (s->step)
            simple(s->step);
        m_code.jump(Op::Jump, top);
        bind(end);
    }
    // A for statement's start or step, without a line marker of its own.
    void simple(const Stmt* s)
    {
        // Pretending the statement's line is already marked makes stmt() skip its marker. The old
        // value is restored because no marker for that line was actually written.
        int saved = m_lastLine;
        m_lastLine = s->line;
        stmt(s);
        m_lastLine = saved;
    }

    // Layout: subject, jump to the tests, all bodies, all tests, jump to the fallback, end. Bodies
    // do not fall through; one whose end can be reached jumps to the end of the switch. bodies[k]
    // belongs to cases[k], which is how a passing test finds its body.
    void switchStmt(const Stmt* s)
    {
        CodeBuffer::Label tests = m_code.newLabel(), end = m_code.newLabel();
        expr(s->value);
        m_code.jump(Op::Switch, tests);
        std::vector<CodeBuffer::Label> bodies;
        m_loops.push_back({end, -1});
        for (const auto& arm : s->cases) {
            CodeBuffer::Label body = m_code.newLabel();
            bodies.push_back(body);
            bind(body);
            stmt(arm.body);
            if (!endsControl(arm.body))
                m_code.jump(Op::Jump, end);
        }
        m_loops.pop_back();
        // The tests run first, all of them before any body, so a switch
        // inside a body cannot disturb them. Each test leaves its value on
        // top on both ways out; the way out pops it.
        m_code.bind(tests);
        CodeBuffer::Label fallback = end;
        for (size_t k = 0; k < s->cases.size(); ++k) {
            const CaseArm& arm = s->cases[k];
            // An arm without tests is the default. Its body is entered only after every test has
            // failed, so its position among the cases does not matter.
            if (arm.tests.empty())
                fallback = bodies[k];
            for (const auto& test : arm.tests) {
                CodeBuffer::Label fail = m_code.newLabel();
                if (!test.range) {
                    expr(test.low);
                    m_code.jump(Op::CaseNe, fail);
                } else {
                    // For a range 3 to 7 and subject 5, 3 is pushed and passes, is popped, then 7
                    // is pushed and passes, and the shared Pop removes it. Subject 1 fails with 3
                    // on top and subject 9 with 7 on top, so `fail` also has exactly one value to
                    // pop. An open range has one end only, but at least one end must be present.
                    if (test.low) {
                        expr(test.low);
                        m_code.jump(Op::CaseGe, fail); // falls through when subject >= low
                        if (test.high)
                            m_code.op(Op::Pop);
                    }
                    if (test.high) {
                        expr(test.high);
                        m_code.jump(Op::CaseLe, fail); // falls through when subject <= high
                    }
                }
                m_code.op(Op::Pop);
                m_code.jump(Op::Jump, bodies[k]);
                m_code.bind(fail);
                m_code.op(Op::Pop);
            }
        }
        m_code.jump(Op::Jump, fallback);
        bind(end);
    }

    // Without an initial value, only a stack variable that is not an array gets code; stack arrays
    // and variables of other storage emit no store here.
    void varDecl(const Stmt* s)
    {
        const VarSymbol* v = s->declared;
        if (!v)
            return;
        Type t = v->type;
        if (s->value) {
            valueAs(s->value, t);
        } else if (v->storage == StorageClass::Stack && !isArray(t)) {
            // A local declared in a loop starts afresh on every round.
            if (t == Type::Int) {
                pushInt(0);
            } else if (t == Type::Float) {
                m_code.op(Op::PushFloat);
                m_code.f32(0.0f);
            } else {
                m_code.op(Op::PushString);
                m_code.text("");
            }
        } else {
            return;
        }
        m_code.op(putFor(t));
        varOperand(*v, t, Increment::None, 0, 0);
    }

    // Compound assignment opcodes by operator: the int form; the float form
    // is +1 where one exists.
    static Op compoundBase(std::string_view op)
    {
        if (op == "+=") return Op::AddSetIntDrop;
        if (op == "-=") return Op::SubSetIntDrop;
        if (op == "*=") return Op::MulSetIntDrop;
        if (op == "/=") return Op::DivSetIntDrop;
        if (op == "%=") return Op::ModSetIntDrop;
        if (op == "<<=") return Op::ShlSetIntDrop;
        if (op == ">>=") return Op::ShrSetIntDrop;
        if (op == "&=") return Op::AndSetIntDrop;
        if (op == "|=") return Op::OrSetIntDrop;
        return Op::XorSetIntDrop;
    }
    static Op elementCompoundBase(std::string_view op)
    {
        if (op == "+=") return Op::ElemAddIntDrop;
        if (op == "-=") return Op::ElemSubIntDrop;
        if (op == "*=") return Op::ElemMulIntDrop;
        if (op == "/=") return Op::ElemDivIntDrop;
        if (op == "%=") return Op::ElemModIntDrop;
        if (op == "<<=") return Op::ElemShlIntDrop;
        if (op == ">>=") return Op::ElemShrIntDrop;
        if (op == "&=") return Op::ElemAndIntDrop;
        if (op == "|=") return Op::ElemOrIntDrop;
        return Op::ElemXorIntDrop;
    }

    void assign(const Stmt* s)
    {
        const Expr* target = s->target;
        const VarSymbol& v = *target->var;
        Type t = target->type;
        size_t indices = target->args.size();
        std::string_view op = s->op;
        // Runs after the value has been pushed, so the indices lie above it when the element
        // instruction executes.
        auto indicesThen = [&](Op code) {
            for (const Expr* index : target->args)
                expr(index);
            m_code.op(code);
            varOperand(v, t, Increment::None, 0, indices);
        };
        if (op == "=") {
            valueAs(s->value, t);
            if (indices == 0) {
                m_code.op(putFor(t));
                varOperand(v, t, Increment::None, 0, 0);
            } else {
                indicesThen(elementPutFor(t));
            }
            return;
        }
        if (t == Type::String) { // +=, the only operator on texts
            expr(s->value);
            if (indices == 0) {
                m_code.op(Op::AddSetStringDrop);
                varOperand(v, t, Increment::None, 0, 0);
            } else {
                indicesThen(Op::ElemAddStringDrop);
            }
            return;
        }
        int floatForm = t == Type::Float ? 1 : 0;
        if (indices == 0) {
            // The value is converted to the target's type before the operation. For an int n, n *=
            // 0.5 turns 0.5 into an int first and then multiplies as ints.
            valueAs(s->value, t);
            m_code.op(plus(compoundBase(op), floatForm));
            varOperand(v, t, Increment::None, 0, 0);
            return;
        }
        // With a[2] holding 4.0, a[2] *= 1.5 loads 4.0, pushes 1.5, multiplies to 6.0, pushes 2
        // again and stores. The index expressions are emitted twice, for the load and for the
        // store, so this path relies on them being repeatable.
        if (t == Type::Float && (op == "+=" || op == "*=")) {
            // The float element forms of += and *= do not add or multiply
            // (0x291 stores, 0x279 reads the value as an integer): load,
            // compute and store instead.
            load(target, 0);
            valueAs(s->value, Type::Float);
            m_code.op(op == "+=" ? Op::AddFloat : Op::MulFloat);
            indicesThen(Op::ElemSetFloatDrop);
            return;
        }
        valueAs(s->value, t);
        indicesThen(plus(elementCompoundBase(op), floatForm));
    }

    // Collects text pieces and sends them out in order with the controls between them. "Hi", {d},
    // "there" and then another control gives Text, the d control, Text, Message and that control.
    // Two such controls in a row produce no empty Message, because `unsent` is false at the
    // second.
    void story(const Stmt* s)
    {
        std::string pending;
        bool unsent = false; // text appended since the last hand-over
        auto appendPending = [&] {
            if (pending.empty())
                return;
            // A text operand holds at most 65535 bytes with its zero.
            for (size_t at = 0; at < pending.size(); at += 0xFFFE) {
                m_code.op(Op::Text);
                m_code.text(std::string_view(pending).substr(at, 0xFFFE));
            }
            pending.clear();
            unsent = true;
        };
        auto handOver = [&] {
            appendPending();
            if (unsent)
                m_code.op(Op::Message);
            unsent = false;
        };
        for (const auto& piece : s->pieces) {
            if (piece.kind == StoryPiece::Kind::Text) {
                pending += piece.text;
                continue;
            }
            // {d} appends to the pending message; every other control acts
            // at once, so the text before it is handed over first.
            if (piece.text == "d")
                appendPending();
            else
                handOver();
            // Values go on last to first, as with call arguments, so the first one is on top.
            for (size_t k = piece.values.size(); k-- > 0;)
                expr(piece.values[k]);
            m_code.op(Op::MessageControl);
            m_code.text(piece.text);
            if (piece.text == "d")
                unsent = true;
        }
        // Text after the last control has nothing behind it to trigger the hand-over, so it is
        // sent here.
        handOver();
    }

    struct Loop {
        CodeBuffer::Label breakTo;
        CodeBuffer::Label continueTo; // -1 for a switch
    };

    const Symbols& m_s;
    runtime::ObjectImage& m_image;
    Diagnostics& m_diags;
    CodeBuffer m_code;
    // The keys are views, so the text of the label names must stay alive until function() clears
    // the map.
    std::unordered_map<std::string_view, CodeBuffer::Label> m_labels;
    std::vector<Loop> m_loops;
    Type m_result = Type::Void;
    // -1 means the next statement must write a marker, whatever its line.
    int m_lastLine = -1;
    // Kept across functions, since the read mark count covers the whole object.
    int m_maxLine = -1;
    bool m_warnedLines = false;
};

CodeGenerator::CodeGenerator(const Symbols& symbols, runtime::ObjectImage& image, Diagnostics& diags)
    : m_impl(std::make_unique<GeneratorImpl>(symbols, image, diags))
{
}

// Defined where GeneratorImpl is a complete type, which its deletion through the owning pointer
// requires.
CodeGenerator::~CodeGenerator() = default;

void CodeGenerator::function(const FunctionFrame& frame) { m_impl->function(frame); }

void CodeGenerator::finish() { m_impl->finish(); }

} // namespace quoril::script
