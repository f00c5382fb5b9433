// Name resolution, typing and frame layout.
#include "script/checker.h"

#include "base/name_hash.h"
#include "script/engine_syscalls.h"
#include "script/text_encoding.h"

#include <algorithm>
#include <unordered_set>

namespace quoril::script {

// Checks one parsed module in two stages and leaves the results in the syntax tree and the symbol
// tables. The first stage enters globals, constants, system calls and functions, so that a body
// can call a function defined further down; the second walks one function body at a time.
// Expressions are typed from their operands upwards, names are linked to symbols, constants become
// literals and locals are numbered into a frame. A faulty expression gets the Error type, which
// later checks pass over to avoid a second report. The declaring stage must come first, and the
// frame of one function is overwritten by the next.
const char* typeName(Type t)
{
    switch (t) {
    case Type::Int: return "int";
    case Type::Float: return "float";
    case Type::String: return "string";
    case Type::IntArray: return "int[]";
    case Type::FloatArray: return "float[]";
    case Type::StringArray: return "string[]";
    case Type::Void: return "no value";
    default: return "an error";
    }
}

// Tells whether control can run past a statement, erring towards yes: loops and switches count as
// passable whatever they contain, and an 'if' ends control only when it has an else and both
// branches end. block() uses this to find unreachable code.
bool endsControl(const Stmt* s)
{
    if (!s)
        return false;
    switch (s->kind) {
    case StmtKind::Return:
    case StmtKind::Break:
    case StmtKind::Continue:
    case StmtKind::Goto: return true;
    // Only the last statement counts, so a block ending in a label is passable even when a return
    // stands before that label.
    case StmtKind::Block: return !s->body.empty() && endsControl(s->body.back());
    case StmtKind::If: return s->otherwise && endsControl(s->then) && endsControl(s->otherwise);
    default: return false;
    }
}

// True when an expression can be computed twice with the same effect as once. Calls, system calls,
// new arrays and increments anywhere in the tree, indices included, make it false. Missing
// operands count as pure, which ends the recursion.
bool isPure(const Expr* e)
{
    if (!e)
        return true;
    if (e->kind == ExprKind::Call || e->kind == ExprKind::Syscall || e->kind == ExprKind::NewArray)
        return false;
    if (e->kind == ExprKind::Var && e->increment != Increment::None)
        return false;
    for (const Expr* a : e->args)
        if (!isPure(a))
            return false;
    return isPure(e->left) && isPure(e->right);
}

namespace {

std::string quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

} // namespace

// Keeps pointers to the module's constants and function declarations, and keys its maps with views
// of their names. The module's lists must therefore not grow or move once declare() has run.
class CheckerImpl {
public:
    CheckerImpl(Module& module, Symbols& symbols, Diagnostics& diags)
        : m_m(module), m_s(symbols), m_diags(diags), m_engine(engineSyscalls())
    {
    }

    // Constants are worked out last, when every name is known: one constant may use another
    // defined below it, and a &$name in a constant needs the function's symbol, whose hash may
    // have been given explicitly.
    void declare()
    {
        for (const auto& g : m_m.globals)
            declareGlobal(g.offset, g.type, g.name);
        for (auto& c : m_m.constants) {
            if (!m_constants.emplace(c.name, &c).second)
                m_diags.error(c.offset, "the constant " + quoted(c.name) + " is defined twice");
        }
        for (const auto& d : m_m.syscalls)
            declareSyscall(d);
        for (const auto& f : m_m.functions)
            declareFunction(f);
        for (auto& c : m_m.constants)
            constantValue(c);
    }

    // Needs declare() to have run, because the function's symbol is looked up with at(), which
    // throws for an unknown name. The returned frame is a member that the next call resets, so the
    // caller must be done with it by then.
    const FunctionFrame& function(const FunctionDecl& f)
    {
        checkFunction(f);
        return *m_frame;
    }

private:
    // --- names ---
    std::string qualified(std::string_view name) const
    {
        // The search skips the first character, which may itself be '@'. In the group GLOBAL, "@x"
        // becomes "@x@GLOBAL" and "$f" becomes "$f@GLOBAL", while "$f@G" is kept.
        if (name.find('@', 1) != std::string_view::npos)
            return std::string(name);
        std::string out;
        out.reserve(name.size() + 1 + m_m.group.size());
        out += name;
        out += '@';
        out += m_m.group;
        return out;
    }
    // Names are hashed as CP932 bytes, not as the UTF-8 of the source; plain ASCII names need no
    // conversion. When a name cannot be converted, the problem is reported and a hash is still
    // returned, so that checking goes on.
    uint32_t hashOf(const std::string& utf8, uint32_t offset)
    {
        bool ascii = true;
        for (unsigned char c : utf8)
            ascii = ascii && c < 0x80;
        if (ascii)
            return base::nameHash(utf8);
        std::string cp932;
        std::string problem = toCp932(utf8, cp932);
        if (!problem.empty())
            m_diags.error(offset, "name " + quoted(utf8) + ": " + problem);
        return base::nameHash(cp932);
    }
    static StorageClass storageOf(char sigil)
    {
        switch (sigil) {
        case '#': return StorageClass::Eternal;
        case '@': return StorageClass::Global;
        case '%': return StorageClass::Thread;
        default: return StorageClass::Stack;
        }
    }

    // Declaring a global again with the same type is allowed and gives the existing symbol. With
    // another type the fault is reported and the first type stays in force. Also serves
    // declarations of globals inside function bodies.
    VarSymbol* declareGlobal(uint32_t offset, Type type, std::string_view written)
    {
        std::string name = qualified(written);
        auto it = m_s.globals.find(name);
        if (it != m_s.globals.end()) {
            if (it->second->type != type)
                m_diags.error(offset, quoted(name) + " is already declared as " + typeName(it->second->type));
            return it->second;
        }
        // The address of this element goes into the map and the tree, so the container must keep
        // its elements in place while it grows.
        VarSymbol& v = m_s.vars.emplace_back();
        // The hash has to be taken before the next line moves the name away.
        v.hash = hashOf(name, offset);
        v.name = std::move(name);
        v.type = type;
        v.storage = storageOf(written[0]);
        v.offset = offset;
        m_s.globals.emplace(v.name, &v);
        return &v;
    }

    void declareSyscall(const SyscallDecl& d)
    {
        SyscallSymbol& s = m_s.syscalls.emplace_back();
        s.name = std::string(d.name);
        s.id = d.id;
        s.result = d.result;
        s.argc = static_cast<int>(d.params.size());
        for (const auto& p : d.params)
            s.params.push_back(p.type);
        // A second declaration does not replace the first: emplace leaves the map as it was, and
        // calls go on resolving to the earlier symbol.
        if (!m_syscalls.emplace(d.name, &s).second)
            m_diags.error(d.offset, "the system call " + quoted(d.name) + " is declared twice");
    }

    // An extern declaration and the definition of the same name share one symbol. A definition
    // that follows an extern replaces its result and parameter types, so calls are checked against
    // the definition; an extern for a name already entered changes nothing.
    void declareFunction(const FunctionDecl& f)
    {
        std::string name = qualified(f.name);
        auto it = m_s.functionsByName.find(name);
        FuncSymbol* sym;
        if (it != m_s.functionsByName.end()) {
            sym = it->second;
            if (f.hasBody && sym->decl) {
                m_diags.error(f.offset, "the function " + quoted(name) + " is defined twice");
                return;
            }
            if (!f.hasBody)
                return; // an extern after the definition adds nothing
        } else {
            sym = &m_s.functions.emplace_back();
            sym->hash = f.hasHash ? f.hash : hashOf(name, f.offset);
            sym->name = name;
            m_s.functionsByName.emplace(std::move(name), sym);
        }
        // Matters for a definition that follows an extern: an explicit hash on the definition
        // wins, and without one the hash set by the extern is kept.
        if (f.hasHash)
            sym->hash = f.hash;
        sym->result = f.result;
        sym->params.clear();
        for (const auto& p : f.params)
            sym->params.push_back(p.type);
        if (f.hasBody)
            sym->decl = &f;
        if (f.entry) {
            if (m_s.entry)
                m_diags.error(f.offset, "only one function can be the entry; " + quoted(m_s.entry->name) +
                        " already is");
            else
                m_s.entry = sym;
        }
    }

    // --- constants ---
    Expr* constantValue(ConstDecl& c)
    {
        // Each constant is worked out once, either from declare() or earlier, when another
        // constant uses it. m_resolved marks the finished ones and m_resolving those under way.
        if (m_resolved.count(&c))
            return c.value;
        // Meeting a constant that is still under way means a cycle. With A = B and B = A, working
        // out A leads to B and back to A, where this insertion fails. Making the value an int
        // literal lets the outer calls finish without further reports.
        if (!m_resolving.insert(&c).second) {
            m_diags.error(c.offset, "the constant " + quoted(c.name) + " is defined by itself");
            c.value->kind = ExprKind::Int;
            c.value->type = Type::Int;
            return c.value;
        }
        expr(c.value);
        // expr() has already folded what it can, so only a literal may be left here. 2 * 3 is
        // accepted as 6, but 1.0 + 2.0 is refused because fold() leaves floats to run time. Values
        // of type Error were reported before.
        if (c.value->kind != ExprKind::Int && c.value->kind != ExprKind::Float && c.value->kind != ExprKind::String &&
            c.value->type != Type::Error) {
            m_diags.error(c.value->offset, "a constant's value must be known when compiling: numbers, texts "
                                           "and other constants");
            c.value->kind = ExprKind::Int;
            c.value->type = Type::Int;
        }
        m_resolving.erase(&c);
        m_resolved.insert(&c);
        return c.value;
    }

    // --- functions ---
    struct Scope {
        std::unordered_map<std::string_view, VarSymbol*> names;
    };

    // Builds the frame of one function. Parameters are declared in an outermost scope that stays
    // open around the body's own block, so a local of the body cannot reuse a parameter's name.
    void checkFunction(const FunctionDecl& f)
    {
        m_frame = &m_current;
        *m_frame = FunctionFrame();
        m_frame->decl = &f;
        m_frame->symbol = m_s.functionsByName.at(qualified(f.name));
        m_function = &f;
        m_scopes.clear();
        m_scopes.emplace_back();
        m_labels.clear();
        // Labels are gathered before the body is checked, since a goto may jump forward to a label
        // not yet reached.
        collectLabels(f.body);
        // Parameters take slots downwards from -2, so three of them get -2, -3 and -4, while
        // locals count upwards from 0. The slot moves on even when a parameter could not be
        // declared, which keeps the later ones in their places.
        int16_t slot = -2;
        for (const auto& p : f.params) {
            m_frame->params.push_back(p.type);
            VarSymbol* v = declareLocal(p.offset, p.type, p.name);
            if (v) {
                v->slot = slot;
                v->param = true;
            }
            --slot;
        }
        m_loops = 0;
        m_breakable = 0;
        stmt(f.body);
        // Unused locals can only be known once the whole body has been walked. Parameters are
        // exempt.
        for (auto& v : m_locals)
            if (!v->used && !v->param)
                m_diags.warning(v->offset, "the local variable " + quoted(v->name) + " is never used");
        m_locals.clear();
    }

    // Labels belong to the function, not to the block around them, so nested bodies and switch
    // arms add to the same set and a name can be used only once among them.
    void collectLabels(const Stmt* s)
    {
        if (!s)
            return;
        if (s->kind == StmtKind::Label && !m_labels.insert(s->label).second)
            m_diags.error(s->offset, "the label " + quoted(s->label) + " is defined twice in this function");
        for (const Stmt* b : s->body)
            collectLabels(b);
        collectLabels(s->then);
        collectLabels(s->otherwise);
        for (const auto& arm : s->cases)
            collectLabels(arm.body);
    }

    // Returns null when nothing was declared: for an unnamed parameter, a wrong first character or
    // a name already taken. Callers must test for it before they use the symbol.
    VarSymbol* declareLocal(uint32_t offset, Type type, std::string_view name)
    {
        if (name.empty())
            return nullptr;
        // varDecl() sends only names starting with _ here, so this report can concern only a
        // parameter.
        if (name[0] != '_') {
            m_diags.error(offset, "a parameter is a local variable: its name starts with _");
            return nullptr;
        }
        if (name.find('@', 1) != std::string_view::npos)
            m_diags.error(offset, "a local variable has no group");
        // All open scopes are searched, not just the innermost, so a local cannot hide another
        // one. Two blocks side by side may use the same name, because the first scope is gone when
        // the second opens.
        for (const auto& scope : m_scopes)
            if (scope.names.count(name)) {
                m_diags.error(offset, quoted(name) + " is already declared in this function");
                return nullptr;
            }
        VarSymbol& v = m_s.vars.emplace_back();
        v.name = std::string(name);
        v.hash = hashOf(v.name, offset);
        v.type = type;
        v.storage = StorageClass::Stack;
        v.offset = offset;
        // Slots are 16-bit signed numbers. The check refuses a new local once 32767 are held, so
        // the highest slot given out is 32766.
        if (m_frame->locals.size() >= 0x7FFF) {
            m_diags.error(offset, "a function holds at most 32767 local variables");
        } else {
            // The slot is the index the type will have in the frame's list; varDecl() appends that
            // type right after. For a parameter this value is provisional and checkFunction()
            // replaces it.
            v.slot = static_cast<int16_t>(m_frame->locals.size());
        }
        m_scopes.back().names.emplace(name, &v);
        m_locals.push_back(&v);
        return &v;
    }

    // An empty label passes, which leaves room for statements that name no target.
    void checkLabel(const Stmt* s)
    {
        if (!s->label.empty() && !m_labels.count(s->label))
            m_diags.error(s->offset, "the label " + quoted(s->label) + " is not defined in this function");
    }

    // Warns at most once per block. A label makes the code after it reachable again, since a goto
    // may lead there: in "return; a; L: b;" only a is reported.
    void block(Stmt* s)
    {
        m_scopes.emplace_back();
        bool warned = false;
        bool ended = false;
        for (Stmt* b : s->body) {
            if (ended && !warned && b->kind != StmtKind::Label) {
                m_diags.warning(b->offset, "unreachable code");
                warned = true;
            }
            if (b->kind == StmtKind::Label)
                ended = false;
            stmt(b);
            if (endsControl(b))
                ended = true;
        }
        m_scopes.pop_back();
    }

    // An operand of type Error passes silently, having had its own report.
    void condition(Expr* e)
    {
        expr(e);
        if (isArray(e->type) || e->type == Type::Void)
            m_diags.error(e->offset, std::string("a condition needs a number or a text, not ") + typeName(e->type));
    }

    // Accepts null, so optional parts such as a missing else, init or step can be passed without a
    // test. Kinds that hold nothing to check, such as labels, fall to the default.
    void stmt(Stmt* s)
    {
        if (!s)
            return;
        switch (s->kind) {
        case StmtKind::Block: block(s); break;
        case StmtKind::VarDecl: varDecl(s); break;
        case StmtKind::Assign: assign(s); break;
        case StmtKind::Expr: {
            Expr* e = s->value;
            expr(e);
            // Must be read after expr(), which can rewrite the node in place: the name of a
            // constant is a literal by now and counts as having no effect.
            bool effect = e->kind == ExprKind::Call || e->kind == ExprKind::Syscall ||
                (e->kind == ExprKind::Var && e->increment != Increment::None);
            if (!effect && e->type != Type::Error)
                m_diags.error(e->offset, "this value is not used; assign it, or call a function");
            break;
        }
        case StmtKind::If:
            condition(s->value);
            stmt(s->then);
            stmt(s->otherwise);
            break;
        case StmtKind::While:
            condition(s->value);
            loopBody(s->then);
            break;
        case StmtKind::For:
            // No scope is opened for the loop itself, so a local declared by the init statement
            // belongs to the scope around the loop and stays known after it.
            stmt(s->init);
            if (s->value)
                condition(s->value);
            loopBody(s->then);
            // The step is checked outside loopBody(), so it does not count as being inside this
            // loop.
            stmt(s->step);
            break;
        case StmtKind::Switch: switchStmt(s); break;
        case StmtKind::Break:
            if (m_breakable == 0)
                m_diags.error(s->offset, "'break' outside a loop or switch");
            break;
        case StmtKind::Continue:
            if (m_loops == 0)
                m_diags.error(s->offset, "'continue' outside a loop");
            break;
        case StmtKind::Return: returnStmt(s); break;
        case StmtKind::Goto:
        case StmtKind::OnButton:
        case StmtKind::SetSkip:
        case StmtKind::Redirect: checkLabel(s); break;
        case StmtKind::Story: story(s); break;
        default: break;
        }
    }

    // A loop raises both counters while a switch raises only m_breakable, which is why 'continue'
    // in a switch needs a loop around it and 'break' does not. They are counts rather than flags
    // so that leaving an inner loop restores the state of the outer one.
    void loopBody(Stmt* body)
    {
        ++m_loops;
        ++m_breakable;
        stmt(body);
        --m_loops;
        --m_breakable;
    }

    void varDecl(Stmt* s)
    {
        Expr* target = s->target;
        Type type = target->type;
        if (s->value) {
            // The value is checked before the variable is declared, so a local cannot appear in
            // its own initial value: "int _a = _a" is reported as using an undeclared variable.
            expr(s->value);
            convertible(s->value, type, "the variable's value");
        }
        std::string_view name = target->name;
        if (name[0] == '_') {
            s->declared = declareLocal(target->offset, type, name);
            // Appended only when the declaration succeeded, so that the list stays in step with
            // the slots handed out by declareLocal().
            if (s->declared)
                m_frame->locals.push_back(type);
        } else {
            s->declared = declareGlobal(target->offset, type, name);
        }
        target->var = s->declared;
    }

    // Whether a value of this type can be stored as `to` (numbers convert).
    void convertible(const Expr* e, Type to, const char* what)
    {
        // Error on either side is accepted, because that fault has been reported already. Numbers
        // convert in both directions, float to int included; texts and arrays must match exactly.
        Type from = e->type;
        if (from == Type::Error || to == Type::Error || from == to)
            return;
        if (isNumber(from) && isNumber(to))
            return;
        m_diags.error(e->offset, std::string(what) + " must be " + typeName(to) + ", not " + typeName(from));
    }

    void assign(Stmt* s)
    {
        Expr* target = s->target;
        expr(s->value);
        if (target->kind != ExprKind::Var || target->increment != Increment::None) {
            expr(target);
            // An unknown name has had its own report; one fault, one message.
            if (target->type != Type::Error)
                m_diags.error(target->offset, "only a variable or an array element can be assigned");
            return;
        }
        // Passing false keeps a mere assignment from counting as a use, so a local that is written
        // but never read still draws the warning in checkFunction(). Variables in the indices do
        // count as read.
        variable(target, false);
        Type t = target->type;
        if (t == Type::Error || s->value->type == Type::Error)
            return;
        std::string_view op = s->op;
        if (op == "=") {
            convertible(s->value, t, "the value");
            return;
        }
        Type v = s->value->type;
        bool numeric = isNumber(t) && isNumber(v);
        // These operators exist only for ints. The tests below are arranged so that a float
        // operand gives one message: "_n %= 1.5" on an int passes the first test and is reported
        // by the later one for int values.
        bool intOnly = op == "%=" || op == "<<=" || op == ">>=" || op == "&=" || op == "|=" || op == "^=";
        if (op == "+=" && t == Type::String && v == Type::String)
            return;
        if (intOnly && !(t == Type::Int && isNumber(v)))
            m_diags.error(s->offset, "'" + std::string(op) + "' needs an int variable and a number");
        else if (!intOnly && !numeric)
            m_diags.error(s->offset, "'" + std::string(op) + "' cannot combine " + typeName(t) + " and " +
                    typeName(v));
        // An int variable does not take a float through a compound operator, though a plain '='
        // would convert it. The other way round, "_f += 1" on a float is accepted.
        if (!intOnly && t == Type::Int && v == Type::Float)
            m_diags.error(s->value->offset, "'" + std::string(op) +
                    "' on an int needs an int value; convert it with int(), or write the whole expression");
        if (intOnly && v == Type::Float)
            m_diags.error(s->value->offset, "'" + std::string(op) + "' needs an int value; convert it with int()");
        // An index with an effect, as in "_f[_i++] += 1.0", would move _i twice. Only these two
        // operators on float elements are restricted; for a plain variable there is no index to
        // repeat.
        if (numeric && !target->args.empty() && t == Type::Float && (op == "+=" || op == "*=")) {
            for (const Expr* index : target->args)
                if (!isPure(index))
                    m_diags.error(index->offset, "with '" + std::string(op) +
                            "' on a float element the index is computed twice; put it in a variable first");
        }
    }

    // The result type comes from the function being checked, so m_function must be set before the
    // body is walked. A returned number converts to the declared number type.
    void returnStmt(Stmt* s)
    {
        Type result = m_function->result;
        if (!s->value) {
            if (result != Type::Void)
                m_diags.error(s->offset, std::string("this function returns ") + typeName(result) +
                        "; give 'return' a value");
            return;
        }
        expr(s->value);
        if (result == Type::Void)
            m_diags.error(s->value->offset, "this function returns no value; declare its result type, as "
                                            "function int $name()");
        else
            convertible(s->value, result, "the returned value");
    }

    void switchStmt(Stmt* s)
    {
        // The subject is typed first because every case value is compared with its type.
        expr(s->value);
        Type subject = s->value->type;
        if (isArray(subject) || subject == Type::Void)
            m_diags.error(s->value->offset, std::string("a switch needs a number or a text, not ") +
                    typeName(subject));
        bool sawDefault = false;
        ++m_breakable;
        for (auto& arm : s->cases) {
            // An arm without tests is the default arm; it may stand anywhere among the others.
            if (arm.tests.empty()) {
                if (sawDefault)
                    m_diags.error(arm.offset, "a switch has one default");
                sawDefault = true;
            }
            for (auto& test : arm.tests) {
                caseValue(test.low, subject);
                // A single value uses the same node for both bounds. It is checked once, so a
                // fault in it is not reported twice.
                if (test.high != test.low)
                    caseValue(test.high, subject);
                if (test.range && !test.low && !test.high)
                    m_diags.error(arm.offset, "a range needs at least one bound");
            }
            stmt(arm.body);
        }
        --m_breakable;
    }

    void caseValue(Expr* e, Type subject)
    {
        if (!e)
            return;
        expr(e);
        if (e->type == Type::Error)
            return;
        // Tested after expr(), when constants and folded operators have turned into literals:
        // "case 2 + 3" arrives here as the int 5. The null accepted above stands for an open end
        // of a range.
        if (e->kind != ExprKind::Int && e->kind != ExprKind::Float && e->kind != ExprKind::String) {
            m_diags.error(e->offset, "a case value must be known when compiling: a number, a text or a constant");
            return;
        }
        // Int and float cases may be mixed under a numeric subject, while a text subject takes
        // only texts. A subject of type Error matches everything, to avoid a report for each case.
        bool ok = (isNumber(subject) && isNumber(e->type)) || subject == e->type || subject == Type::Error;
        if (!ok)
            m_diags.error(e->offset, std::string("this case is ") + typeName(e->type) + " but the switch tests " +
                    typeName(subject));
    }

    void story(Stmt* s)
    {
        for (auto& piece : s->pieces) {
            if (piece.kind != StoryPiece::Kind::Control)
                continue;
            // The first letter of the control decides the type its values need: 'd' takes a number
            // or a text, 'x' only texts, and the rest ints, where a float is refused rather than
            // converted.
            char letter = piece.text[0];
            for (size_t k = 0; k < piece.values.size(); ++k) {
                Expr* v = piece.values[k];
                expr(v);
                if (v->type == Type::Error)
                    continue;
                // The fifth value of an 'f' control is the one that must be a text; its other
                // values are ints.
                bool faceText = letter == 'f' && k == 4;
                if (letter == 'd') {
                    if (isArray(v->type) || v->type == Type::Void)
                        m_diags.error(v->offset, "{d} shows a number or a text");
                } else if (letter == 'x' || faceText) {
                    if (v->type != Type::String)
                        m_diags.error(v->offset, std::string("this value must be a text, not ") + typeName(v->type));
                } else if (v->type != Type::Int) {
                    m_diags.error(v->offset, std::string("this value must be an int, not ") + typeName(v->type));
                }
            }
        }
    }

    // --- expressions ---
    VarSymbol* lookup(std::string_view name, uint32_t offset)
    {
        // Locals are looked up from the innermost scope outwards, globals by their full name with
        // the module's group added. Null means the fault has been reported.
        if (name[0] == '_') {
            for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it) {
                auto found = it->names.find(name);
                if (found != it->names.end())
                    return found->second;
            }
            // This is the case while declare() works out the constants, before any function has
            // opened a scope.
            if (m_scopes.empty())
                m_diags.error(offset, "a local variable is only known inside its function");
            else
                m_diags.error(offset, "the local variable " + quoted(name) +
                        " is not declared; declare it with its type, as int " + std::string(name));
            return nullptr;
        }
        auto it = m_s.globals.find(qualified(name));
        if (it == m_s.globals.end()) {
            m_diags.error(offset, "the variable " + quoted(qualified(name)) +
                    " is not declared; declare it with its type, as int " + std::string(name));
            return nullptr;
        }
        return it->second;
    }

    void variable(Expr* e, bool reading)
    {
        // Indices are checked before the variable is looked up, so faults in them are reported
        // even when the variable is unknown. Floats are not converted to ints here.
        for (Expr* index : e->args) {
            expr(index);
            if (index->type != Type::Int && index->type != Type::Error)
                m_diags.error(index->offset, std::string("an index must be an int, not ") + typeName(index->type));
        }
        VarSymbol* v = lookup(e->name, e->offset);
        e->var = v;
        if (!v) {
            e->type = Type::Error;
            return;
        }
        // An increment reads the old value, so it counts as a use even when nothing takes the
        // result.
        if (reading || e->increment != Increment::None)
            v->used = true;
        Type t = v->type;
        if (!e->args.empty()) {
            if (!isArray(t)) {
                m_diags.error(e->offset, quoted(v->name) + " is " + typeName(t) + ", not an array");
                e->type = Type::Error;
                return;
            }
            // The type numbers of arrays lie 3 above those of their elements, so FloatArray (4)
            // gives Float (1). That many indices were given does not matter here; one or more
            // select an element.
            t = elementOf(t);
        }
        // Tested on the element type, so "_a[0]++" is fine for an int array while "_a++" on the
        // array itself is refused.
        if (e->increment != Increment::None && !isNumber(t)) {
            m_diags.error(e->offset, std::string("'++' and '--' need an int or a float, not ") + typeName(t));
            e->type = Type::Error;
            return;
        }
        e->type = t;
    }

    void call(Expr* e)
    {
        // The arguments come first, so that their faults are reported and their types set even if
        // the function turns out to be unknown.
        for (Expr* a : e->args)
            expr(a);
        auto it = m_s.functionsByName.find(qualified(e->name));
        if (it == m_s.functionsByName.end()) {
            m_diags.error(e->offset, "the function " + quoted(qualified(e->name)) +
                    " is not defined in this file; declare it with extern function");
            e->type = Type::Error;
            return;
        }
        const FuncSymbol* f = it->second;
        e->func = f;
        e->type = f->result;
        arguments(e, f->params, quoted(f->name));
    }

    void arguments(Expr* e, const std::vector<Type>& params, const std::string& what)
    {
        // A wrong count gives a single message; the types are then left unchecked, since the
        // arguments can no longer be matched to parameters with confidence.
        if (e->args.size() != params.size()) {
            m_diags.error(e->offset, what + " takes " + std::to_string(params.size()) + " argument" +
                    (params.size() == 1 ? "" : "s") + ", not " + std::to_string(e->args.size()));
            return;
        }
        for (size_t k = 0; k < params.size(); ++k)
            convertible(e->args[k], params[k], ("argument " + std::to_string(k + 1)).c_str());
    }

    // A call is resolved in three ways, in this order: a bare number, a declaration in this file,
    // then the engine's own table. A declaration in the file therefore takes the place of an
    // engine call of the same name.
    void syscall(Expr* e)
    {
        for (Expr* a : e->args) {
            expr(a);
            // Checked here for all forms, because a call by number has no parameter types that
            // would catch it.
            if (a->type == Type::Void)
                m_diags.error(a->offset, "this argument has no value");
        }
        // With only a number there is no signature, so any count and types pass and the result is
        // taken as an int.
        if (e->hasSyscallId) {
            e->type = Type::Int;
            return;
        }
        auto declared = m_syscalls.find(e->name);
        if (declared != m_syscalls.end()) {
            e->syscall = declared->second;
            e->type = declared->second->result;
            if (declared->second->argc >= 0)
                arguments(e, declared->second->params, quoted(e->name));
            else
                for (size_t k = 0; k < std::min(e->args.size(), declared->second->params.size()); ++k)
                    convertible(e->args[k], declared->second->params[k], ("argument " + std::to_string(k + 1)).c_str());
            return;
        }
        auto engine = m_engine.find(e->name);
        if (engine == m_engine.end()) {
            if (m_constants.count(e->name))
                m_diags.error(e->offset, quoted(e->name) + " is a constant, not a system call");
            else
                m_diags.error(e->offset, "unknown system call " + quoted(e->name) +
                        "; declare it with syscall NAME(...) = 0x..., or write syscall(0x..., ...)");
            e->type = Type::Error;
            return;
        }
        // Every use is checked against the engine's signature, not only the
        // first: the symbol alone cannot say how many arguments are needed.
        const EngineSyscall& engineCall = engine->second;
        // The map gives a null pointer the first time a name is used, and the symbol is created
        // then; later uses share it. Its argument count is -1 when the engine's signature is
        // unchecked or open-ended.
        SyscallSymbol*& used = m_engineUsed[e->name];
        if (!used) {
            used = &m_s.syscalls.emplace_back();
            used->name = std::string(e->name);
            used->id = engineCall.id;
            used->result = engineCall.result;
            used->params = engineCall.params;
            used->argc = engineCall.checked && !engineCall.variadic ? static_cast<int>(engineCall.params.size()) : -1;
        }
        e->syscall = used;
        e->type = used->result;
        if (!engineCall.checked)
            return;
        size_t n = e->args.size(), want = engineCall.params.size();
        // With two listed parameters, a variadic call refuses one argument and accepts five, of
        // which only the first two have their types checked below.
        if (n < want || (!engineCall.variadic && n > want)) {
            m_diags.error(e->offset, quoted(e->name) + " takes " + (engineCall.variadic ? "at least " : "") +
                    std::to_string(want) + " argument" + (want == 1 ? "" : "s") + ", not " + std::to_string(n));
            return;
        }
        for (size_t k = 0; k < want; ++k)
            convertible(e->args[k], engineCall.params[k], ("argument " + std::to_string(k + 1)).c_str());
    }

    void name(Expr* e)
    {
        auto it = m_constants.find(e->name);
        if (it == m_constants.end()) {
            // The name is tried again with a $ in front, so that a function written without its
            // sigil gets a more helpful message.
            if (m_s.functionsByName.count(qualified("$" + std::string(e->name))))
                m_diags.error(e->offset, "unknown name " + quoted(e->name) + "; functions are called as $" +
                        std::string(e->name) + "()");
            else
                m_diags.error(e->offset, "unknown name " + quoted(e->name) +
                        " (variables start with # @ % or _, functions with $)");
            e->type = Type::Error;
            return;
        }
        const Expr* value = constantValue(*it->second);
        // The node turns into a copy of the constant's literal but keeps its own position, so
        // later messages point at the use and not at the definition. The text is copied into this
        // node's own arena, as pmr allocators are not replaced by assignment.
        uint32_t offset = e->offset;
        *e = *value;
        e->offset = offset;
    }

    void unaryOp(Expr* e)
    {
        expr(e->left);
        Type t = e->left->type;
        // Set before the tests, so that each refused operand leaves the node as Error and fold()
        // passes it by.
        e->type = Type::Error;
        if (t == Type::Error)
            return;
        if (e->op == "-") {
            if (!isNumber(t))
                m_diags.error(e->offset, std::string("'-' needs a number, not ") + typeName(t));
            else
                e->type = t;
        } else if (e->op == "!") {
            if (isArray(t) || t == Type::Void)
                m_diags.error(e->offset, std::string("'!' needs a number or a text, not ") + typeName(t));
            else
                e->type = Type::Int;
        } else {
            if (t != Type::Int)
                m_diags.error(e->offset, std::string("'~' needs an int, not ") + typeName(t));
            else
                e->type = Type::Int;
        }
        fold(e);
    }

    void binaryOp(Expr* e)
    {
        expr(e->left);
        expr(e->right);
        Type a = e->left->type, b = e->right->type;
        // Error is the starting point here too; a branch below sets a real type only for operands
        // it accepts.
        e->type = Type::Error;
        if (a == Type::Error || b == Type::Error)
            return;
        std::string_view op = e->op;
        auto bad = [&] {
            m_diags.error(e->offset, "'" + std::string(op) + "' cannot combine " + typeName(a) + " and " + typeName(b));
        };
        if (op == "+" || op == "-" || op == "*" || op == "/") {
            if (op == "+" && a == Type::String && b == Type::String)
                e->type = Type::String;
            else if (isNumber(a) && isNumber(b))
                e->type = (a == Type::Float || b == Type::Float) ? Type::Float : Type::Int;
            else
                bad();
        } else if (op == "%" || op == "<<" || op == ">>" || op == "&" || op == "|" || op == "^") {
            if (a == Type::Int && b == Type::Int)
                e->type = Type::Int;
            else if (isNumber(a) && isNumber(b))
                m_diags.error(e->offset, "'" + std::string(op) + "' needs ints; convert floats with int()");
            else
                bad();
        } else if (op == "&&" || op == "||") {
            if (isArray(a) || isArray(b) || a == Type::Void || b == Type::Void)
                bad();
            else
                e->type = Type::Int;
        } else { // comparisons
            // Arrays can be compared only for equality, and only with an array of the same type.
            bool arrays = (op == "==" || op == "!=") && isArray(a) && a == b;
            if ((isNumber(a) && isNumber(b)) || (a == Type::String && b == Type::String) || arrays)
                e->type = Type::Int;
            else
                bad();
        }
        fold(e);
    }

    // Folds operators on literals, computing exactly what the interpreter
    // would; everything else stays for run time.
    void fold(Expr* e)
    {
        // Keeps refused operators out: their type is Error and they must not become literals.
        if (e->type != Type::Int && e->type != Type::Float && e->type != Type::String)
            return;
        auto lit = [](const Expr* x) {
            return x && (x->kind == ExprKind::Int || x->kind == ExprKind::Float || x->kind == ExprKind::String);
        };
        if (e->kind == ExprKind::Unary) {
            Expr* x = e->left;
            // Only ints are folded here, so a minus on a float literal remains an operator in the
            // tree.
            if (!lit(x) || x->kind != ExprKind::Int)
                return;
            int32_t v = x->intValue;
            // The negation goes through unsigned numbers because negating INT32_MIN is undefined
            // for signed ones; this way it gives INT32_MIN again.
            e->intValue = e->op == "!" ? (v == 0 ? 1 : 0) : e->op == "~" ? ~v : static_cast<int32_t>(0u - static_cast<uint32_t>(v));
            e->kind = ExprKind::Int;
            return;
        }
        if (e->kind != ExprKind::Binary || !lit(e->left) || !lit(e->right))
            return;
        const Expr* l = e->left;
        const Expr* r = e->right;
        std::string_view op = e->op;
        if (l->kind == ExprKind::String) {
            if (op == "+") {
                e->text = l->text + r->text;
                // A joined text of more than 65534 bytes is not made a literal: the node keeps its
                // kind and the joining is left to run time.
                if (e->text.size() > 0xFFFE)
                    return;
                e->kind = ExprKind::String;
            }
            return;
        }
        if (l->kind == ExprKind::Int && r->kind == ExprKind::Int) {
            // The unsigned copies let sums and products wrap, which is undefined for signed ints:
            // 0x7FFFFFFF + 1 gives INT32_MIN. The signed copies serve division, remainder and
            // right shift, where the sign matters.
            uint32_t a = static_cast<uint32_t>(l->intValue), b = static_cast<uint32_t>(r->intValue);
            int32_t sa = l->intValue, sb = r->intValue;
            uint32_t v;
            // Division by zero gives the left operand times 10000, so 7 / 0 is 70000, and a
            // remainder by zero is 0. INT32_MIN / -1 stays INT32_MIN, because the C++ division
            // would overflow. Shifts use the low five bits of the count: 1 << 33 equals 1 << 1,
            // which is 2.
            if (op == "+") v = a + b;
            else if (op == "-") v = a - b;
            else if (op == "*") v = a * b;
            else if (op == "/") v = sb == 0 ? a * 10000u : (sa == INT32_MIN && sb == -1) ? a : static_cast<uint32_t>(sa / sb);
            else if (op == "%") v = sb == 0 ? 0 : (sb == -1) ? 0 : static_cast<uint32_t>(sa % sb);
            else if (op == "<<") v = a << (b & 31);
            else if (op == ">>") v = static_cast<uint32_t>(sa >> (b & 31));
            else if (op == "&") v = a & b;
            else if (op == "|") v = a | b;
            else if (op == "^") v = a ^ b;
            else return; // comparisons and logic stay (their true values differ by opcode)
            // The node now looks like any literal, so an operator above it can fold in turn: in (1
            // + 2) * 3 the inner node is 3 when the outer one is reached.
            e->kind = ExprKind::Int;
            e->intValue = static_cast<int32_t>(v);
        }
    }

    // Sets the type of a node and may replace the node's contents by a literal. Callers that care
    // about the kind must therefore read it after this call.
    void expr(Expr* e)
    {
        if (!e)
            return;
        switch (e->kind) {
        case ExprKind::Int: e->type = Type::Int; break;
        case ExprKind::Float: e->type = Type::Float; break;
        case ExprKind::String: e->type = Type::String; break;
        case ExprKind::Name: name(e); break;
        case ExprKind::Var: variable(e, true); break;
        case ExprKind::Call: call(e); break;
        case ExprKind::Syscall: syscall(e); break;
        case ExprKind::Unary: unaryOp(e); break;
        case ExprKind::Binary: binaryOp(e); break;
        case ExprKind::Cast:
            // The operand may fold but the cast itself does not, so int(1.5) cannot serve as a
            // constant or a case value.
            expr(e->left);
            e->type = e->castTo;
            if (!isNumber(e->left->type) && e->left->type != Type::Error) {
                m_diags.error(e->offset, std::string("int() and float() convert numbers, not ") +
                        typeName(e->left->type));
                e->type = Type::Error;
            }
            break;
        case ExprKind::NewArray:
            e->type = e->castTo;
            for (Expr* size : e->args) {
                expr(size);
                // A size that is, or folds to, a literal is tested here, so "2 - 2" is refused; a
                // size known only at run time passes.
                if (size->type != Type::Int && size->type != Type::Error)
                    m_diags.error(size->offset, "an array size must be an int");
                else if (size->kind == ExprKind::Int && size->intValue < 1)
                    m_diags.error(size->offset, "an array size must be at least 1");
            }
            break;
        case ExprKind::FuncRef: {
            std::string n = qualified(e->name);
            auto known = m_s.functionsByName.find(n);
            // A declared function supplies its symbol's hash, which may have been given explicitly
            // and then differs from the hash of its name. A name that is not declared is accepted
            // and hashed as written, with the group added.
            e->intValue =
                static_cast<int32_t>(known != m_s.functionsByName.end() ? known->second->hash : hashOf(n, e->offset));
            e->kind = ExprKind::Int;
            e->type = Type::Int;
            break;
        }
        }
    }

    Module& m_m;
    Symbols& m_s;
    Diagnostics& m_diags;
    std::unordered_map<std::string_view, EngineSyscall> m_engine;
    std::unordered_map<std::string_view, SyscallSymbol*> m_syscalls;
    std::unordered_map<std::string_view, SyscallSymbol*> m_engineUsed; // engine calls this file makes
    std::unordered_map<std::string_view, ConstDecl*> m_constants;
    // The two sets tell a constant being worked out from a finished one; without the first, a
    // cycle would recurse without end.
    std::unordered_set<const ConstDecl*> m_resolving, m_resolved;
    FunctionFrame m_current;
    FunctionFrame* m_frame = nullptr;
    const FunctionDecl* m_function = nullptr;
    std::vector<Scope> m_scopes;
    std::unordered_set<std::string_view> m_labels;
    // The symbols declared in the current function, parameters included, kept after their scopes
    // close so that checkFunction() can look for unused ones at the end.
    std::vector<VarSymbol*> m_locals;
    int m_loops = 0;
    int m_breakable = 0;
};

Checker::Checker(Module& module, Symbols& symbols, Diagnostics& diags)
    : m_impl(std::make_unique<CheckerImpl>(module, symbols, diags))
{
}

// Defined here because destroying the unique_ptr needs the complete CheckerImpl, which only this
// source file has.
Checker::~Checker() = default;

void Checker::declare() { m_impl->declare(); }

const FunctionFrame& Checker::function(const FunctionDecl& f) { return m_impl->function(f); }

} // namespace quoril::script
