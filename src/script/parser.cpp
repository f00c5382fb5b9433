// The parser: declarations, statements, expressions and story lines.
#include "script/parser.h"

#include "script/lexer.h"
#include "script/text_encoding.h"

namespace quoril::script {

namespace {

bool isAssignOp(const Token& t)
{
    // The whole token text is compared, so "==" or "<=" does not count as an assignment although
    // it contains "=". simpleStatement() uses the answer to decide whether the expression it has
    // just read is a target.
    static constexpr std::string_view kOps[] = {"=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "|=", "^="};
    if (t.kind != Tok::Punct)
        return false;
    for (auto op : kOps)
        if (t.text == op)
            return true;
    return false;
}

// Console controls of story text: the letter, its long name, how many
// values it takes at most and the defaults of the optional ones.
struct ControlForm {
    // Compared with its case, which keeps 'p' and 'P' apart. control() writes this letter into the
    // piece's text whether the script used the letter or the long name.
    char letter;
    std::string_view name;
    // control() reports a count below this or above maxValues and drops the command.
    int minValues;
    int maxValues;
    // Indexed by the position of the value as written, so with minValues 1 the first entry is not
    // read. maxValues must not go above the six entries here, because control() reads up to index
    // maxValues - 1.
    int32_t defaults[6];
};
// Searched from the top, and the first match wins. Two rows share 'c' to take both spellings; they
// must keep the same counts and defaults, or {c 5}, which matches the first row, would differ from
// {color 5}. The voice command has no row because control() handles it before the search.
constexpr ControlForm kControls[] = {
    {'n', "newline", 0, 0, {}},
    {'p', "page", 0, 0, {}},
    {'P', "Page", 0, 0, {}},
    {'w', "clear", 0, 0, {}},
    {'z', "nowait", 0, 0, {}},
    {'r', "restore", 0, 0, {}},
    {'t', "wait", 1, 1, {}},
    {'s', "speed", 1, 1, {}},
    {'d', "value", 1, 1, {}},
    {'x', "hook", 1, 1, {}},
    {'c', "colour", 1, 2, {0, -1}},
    {'c', "color", 1, 2, {0, -1}},
    {'l', "locate", 2, 2, {}},
    {'o', "offset", 2, 2, {}},
    {'f', "font", 1, 5, {0, -1, -1, -1, 0}},
    {'g', "g", 0, 6, {-99, -99, -99, -99, -99, -99}},
};

// Converts into a node's text.
std::string appendCp932(TextEncoder& encoder, std::string_view utf8, std::pmr::string& out)
{
    // The encoder writes to a std::string while a node's text is a std::pmr::string, hence the
    // temporary. Whatever was encoded is appended even when a problem comes back; reporting it is
    // left to the caller.
    std::string bytes;
    std::string problem = encoder.append(utf8, bytes);
    out.append(bytes);
    return problem;
}

} // namespace

// Recursive descent over a token vector with one cursor, m_p. file() collects the declarations
// into the module and only notes where each function body starts; body() later moves the cursor
// back there and builds the statements. Errors do not unwind: the method that finds one reports
// it, moves the cursor to a place where parsing can go on, and usually returns a placeholder node.
// Story text is split into pieces here too, and a console command's values are parsed by a second,
// short-lived instance that shares the module and diagnostics.
class ParserImpl {
public:
    // `tokens` must not be empty and must end with Tok::End, as lex() guarantees: cur() reads an
    // element without a check, and the loops below rely on End to stop.
    ParserImpl(const SourceText& source, std::vector<Token> tokens, Module& module, Diagnostics& diags)
        : m_source(source), m_t(std::move(tokens)), m_m(module), m_diags(diags)
    {
    }

    // The body of `f`, which declarations() skipped.
    void body(FunctionDecl& f)
    {
        // Valid only for a function with hasBody set by this same instance, since bodyToken is an
        // index into m_t and points at the opening '{' that block() consumes. The last error
        // offset is cleared so that an error from an earlier pass or body cannot silence one here.
        m_p = f.bodyToken;
        m_lastErrorOffset = UINT32_MAX;
        f.body = block();
    }

    // Each round of topLevel() consumes at least one token, so the loop ends at Tok::End, or
    // earlier once the diagnostics are full. Blank lines and stray ';' between declarations are
    // skipped.
    void file()
    {
        skipNewlines();
        while (!at(Tok::End) && !m_diags.full()) {
            topLevel();
            skipNewlines();
        }
    }

    // Parses the tokens of a story control's values: expressions separated
    // by commas, up to the end.
    std::vector<Expr*> valueList()
    {
        std::vector<Expr*> out;
        // A command without values, such as {n}, leaves just the End token and gives an empty
        // list. Without this test expression() would report a missing value.
        if (at(Tok::End))
            return out;
        out.push_back(expression());
        while (acceptPunct(","))
            out.push_back(expression());
        if (!at(Tok::End))
            error(cur(), "expected ',' or '}' after a value");
        return out;
    }

private:
    // --- tokens ---
    const Token& cur() const { return m_t[m_p]; }
    // Clamped to the last token, so looking ahead near the end yields Tok::End instead of reading
    // past the vector.
    const Token& peek(size_t k = 1) const { return m_t[std::min(m_p + k, m_t.size() - 1)]; }
    bool at(Tok k) const { return cur().kind == k; }
    bool atPunct(std::string_view p) const { return cur().punct(p); }
    bool atWord(std::string_view w) const { return cur().word(w); }
    // Returns the token that was current before the step. The cursor stays on the final End token,
    // so repeated calls there are harmless. The reference stays valid while parsing goes on
    // because m_t is not changed after construction; many methods keep such a reference for
    // offsets and text.
    const Token& advance()
    {
        const Token& t = m_t[m_p];
        if (m_p + 1 < m_t.size())
            ++m_p;
        return t;
    }
    bool acceptPunct(std::string_view p)
    {
        if (!atPunct(p))
            return false;
        advance();
        return true;
    }
    bool acceptWord(std::string_view w)
    {
        if (!atWord(w))
            return false;
        advance();
        return true;
    }
    // Also swallows ';', so it fits between statements only. Where a '{' or `else` may follow on a
    // later line, skipLineEnds() is used instead, so that a ';' there is not silently passed over.
    void skipNewlines()
    {
        while (at(Tok::Newline) || atPunct(";"))
            advance();
    }

    void error(const Token& t, std::string message)
    {
        // One error per token position: recovery must not repeat itself.
        if (t.offset == m_lastErrorOffset && m_lastErrorOffset != UINT32_MAX)
            return;
        // Only the latest position is remembered. Messages sent straight to m_diags, as the story
        // text and escape code does, neither consult nor update it.
        m_lastErrorOffset = t.offset;
        m_diags.error(t.offset, std::move(message));
    }
    static std::string describe(const Token& t)
    {
        switch (t.kind) {
        case Tok::End: return "the end of the file";
        case Tok::Newline: return "the end of the line";
        case Tok::String: return "a text";
        default: return "'" + std::string(t.text.substr(0, 40)) + "'";
        }
    }
    // On failure the unexpected token stays current. The caller picks the recovery: synchronize()
    // for a broken statement or skipTo() inside an expression.
    bool expectPunct(std::string_view p, const char* context)
    {
        if (acceptPunct(p))
            return true;
        error(cur(), "expected '" + std::string(p) + "' " + context + ", found " + describe(cur()));
        return false;
    }
    // After a statement: a line end, ';', '}' or the end of the file.
    void endOfStatement()
    {
        if (at(Tok::Newline) || atPunct(";")) {
            advance();
            return;
        }
        // The '}' and the end stay unconsumed because block() or switchStatement() needs to see
        // them to close itself. That is what allows `{ _a = 1 }` on one line without a ';'.
        if (atPunct("}") || at(Tok::End))
            return;
        error(cur(), "expected the end of the statement, found " + describe(cur()));
        synchronize();
    }
    // Skips to the end of the broken statement: the next line end or ';' at
    // this brace depth, or the '}' that closes the current block.
    void synchronize()
    {
        // Counts only braces opened after the error. In `bad { x; y }; next` the ';' after x lies
        // at depth 1 and is passed over; the one after '}' lies at depth 0, is consumed and ends
        // the skip, leaving `next` current. A '}' at depth 0 belongs to the enclosing block and is
        // left for it.
        int depth = 0;
        while (!at(Tok::End)) {
            if (atPunct("{")) {
                ++depth;
            } else if (atPunct("}")) {
                if (depth == 0)
                    return;
                --depth;
            } else if (depth == 0 && (at(Tok::Newline) || atPunct(";"))) {
                advance();
                return;
            }
            advance();
        }
    }

    // Counts one level of nesting for the lifetime of the object. The level is added even when it
    // exceeds the limit, because the destructor subtracts it in either case. The guard does not
    // stop anything by itself: its user must test `ok` and skip the nested input. The message is
    // given once per parser, as every deeper level would otherwise repeat it.
    struct DepthGuard {
        ParserImpl& p;
        bool ok;
        explicit DepthGuard(ParserImpl& parser) : p(parser), ok(++parser.m_depth <= kMaxNesting)
        {
            if (!ok && !p.m_depthReported) {
                p.m_depthReported = true;
                p.m_diags.error(p.cur().offset, "nesting is too deep (more than " + std::to_string(kMaxNesting) +
                        " levels)");
            }
        }
        ~DepthGuard() { --p.m_depth; }
    };

    // --- types ---
    bool atType() const
    {
        if (!(atWord("int") || atWord("float") || atWord("string")))
            return false;
        // int(x) is a conversion, not a declaration.
        return !peek().punct("(");
    }
    Type type()
    {
        // Call only when the current token is one of the three type words; any text other than
        // "int" and "float" is taken as string. Brackets are consumed just as an empty pair:
        // `int[] _a` gives an int array and stops at `_a`, while a '[' followed by something else
        // is left alone.
        const Token& t = advance();
        Type base = t.text == "int" ? Type::Int : t.text == "float" ? Type::Float : Type::String;
        if (atPunct("[") && peek().punct("]")) {
            advance();
            advance();
            return arrayOf(base);
        }
        return base;
    }

    // --- top level ---
    void topLevel()
    {
        const Token& t = cur();
        if (acceptWord("group")) {
            if (!at(Tok::Name)) {
                error(cur(), "expected a group name after 'group'");
                synchronize();
                return;
            }
            // The misplaced name is still stored after the error, and a later `group` line
            // replaces an earlier one.
            if (m_seenDeclaration)
                error(t, "'group' must come before the first declaration of the file");
            m_m.group = std::string(advance().text);
            endOfStatement();
            return;
        }
        // Set before the declaration is recognised, so even a broken one counts for the rule that
        // `group` comes first.
        m_seenDeclaration = true;
        if (acceptWord("const")) {
            constant();
            return;
        }
        if (atType()) {
            Type ty = type();
            if (!at(Tok::Variable)) {
                error(cur(), "expected a variable name after the type, found " + describe(cur()));
                synchronize();
                return;
            }
            const Token& v = advance();
            if (v.text[0] == '_')
                error(v, "a local variable (_) belongs inside a function");
            if (atPunct("=")) {
                error(cur(), "a variable outside a function takes no value; assign it in a function such as $init");
                synchronize();
                return;
            }
            m_m.globals.push_back({v.offset, ty, v.text});
            endOfStatement();
            return;
        }
        // `entry` is consumed first and passed on as a flag. `t` still refers to the first word,
        // so function() gets the start of the whole declaration.
        bool entry = acceptWord("entry");
        if (acceptWord("function")) {
            function(entry, false, t);
            return;
        }
        if (entry) {
            error(cur(), "expected 'function' after 'entry'");
            synchronize();
            return;
        }
        if (acceptWord("extern")) {
            if (!acceptWord("function")) {
                error(cur(), "expected 'function' after 'extern'");
                synchronize();
                return;
            }
            function(false, true, t);
            return;
        }
        // With a '(' next, the word is the call form syscall(ID, ...), which is an expression and
        // belongs inside a function. It then falls through to the error below.
        if (atWord("syscall") && !peek().punct("(")) {
            advance();
            syscallDeclaration(t);
            return;
        }
        error(t, "expected a declaration (function, const, a variable type, extern, syscall), found " + describe(t));
        // This step is needed for progress. synchronize() does not consume a '}' at depth 0, so a
        // stray '}' at the top level would otherwise be met again on every round of file().
        advance();
        synchronize();
    }

    void constant()
    {
        if (!at(Tok::Name)) {
            error(cur(), "expected a constant name after 'const'");
            synchronize();
            return;
        }
        const Token& n = advance();
        if (!expectPunct("=", "after the constant's name")) {
            synchronize();
            return;
        }
        // The value is stored as an expression tree, not computed here, so any expression is
        // accepted at this stage.
        Expr* value = expression();
        m_m.constants.push_back({n.offset, n.text, value});
        endOfStatement();
    }

    bool parameters(std::vector<Param>& out, bool namesRequired)
    {
        // On false the error has been reported and the cursor is where parsing failed; both
        // callers then synchronize. Parameters read up to that point remain in `out`.
        if (!expectPunct("(", "before the parameters"))
            return false;
        if (acceptPunct(")"))
            return true;
        do {
            if (!atType()) {
                error(cur(), "expected a parameter type (int, float, string, int[] ...), found " + describe(cur()));
                return false;
            }
            // Braced initialisers run from left to right, so type() has consumed the type before
            // cur().offset is read. The offset is therefore that of the name, or of the ',' or ')'
            // after an unnamed parameter. Swapping the order would change it.
            Param p {type(), {}, cur().offset};
            if (at(Tok::Variable)) {
                const Token& v = advance();
                // A wrong first character is reported, but the parameter is still added, so the
                // parameter count stays as written.
                if (v.text[0] != '_')
                    error(v, "a parameter is a local variable: its name starts with _");
                p.name = v.text;
                // Names are optional for extern functions and system calls, which pass
                // namesRequired as false; a function with a body needs them.
                p.offset = v.offset;
            } else if (namesRequired) {
                error(cur(), "expected the parameter's name (_name), found " + describe(cur()));
                return false;
            }
            out.push_back(p);
        } while (acceptPunct(","));
        return expectPunct(")", "after the parameters");
    }

    void function(bool entry, bool isExtern, const Token& start)
    {
        FunctionDecl f;
        // Starts as the position of the first word, such as `entry`, and moves to the name once
        // that is read. The line stays that of the first word.
        f.offset = start.offset;
        f.line = start.line;
        f.entry = entry;
        if (atType())
            f.result = type();
        if (!at(Tok::Function)) {
            error(cur(), "expected the function's name ($name), found " + describe(cur()));
            synchronize();
            return;
        }
        const Token& n = advance();
        f.name = n.text;
        f.offset = n.offset;
        if (!parameters(f.params, !isExtern)) {
            synchronize();
            return;
        }
        // "= 0x..." gives the function the name hash the engine calls it by,
        // as the message window's hooks are known only by their hashes.
        if (acceptPunct("=")) {
            if (!at(Tok::Integer)) {
                error(cur(),
                    "expected the function's name hash after '=' (a number such as 0x20CE505D), found " +
                        describe(cur()));
                synchronize();
                return;
            }
            f.hasHash = true;
            f.hash = static_cast<uint32_t>(advance().integer);
        }
        if (isExtern) {
            m_m.functions.push_back(std::move(f));
            endOfStatement();
            return;
        }
        skipLineEnds();
        if (!atPunct("{")) {
            error(cur(), "expected '{' to open the function's body, found " + describe(cur()));
            synchronize();
            return;
        }
        // The body is parsed later, when every declaration is known.
        f.hasBody = true;
        // Remembers the index of the '{' itself, as block() expects to consume it. skipBalanced()
        // starts after the brace, hence the advance() between them. A brace inside a text does not
        // disturb the count, because the text is a single token.
        f.bodyToken = m_p;
        advance();
        skipBalanced();
        m_m.functions.push_back(std::move(f));
        endOfStatement();
    }

    void syscallDeclaration(const Token& start)
    {
        // The result is int unless a type is written before the name.
        SyscallDecl d {start.offset, {}, Type::Int, {}, 0};
        if (atType())
            d.result = type();
        if (!at(Tok::Name)) {
            error(cur(), "expected the system call's name, found " + describe(cur()));
            synchronize();
            return;
        }
        d.name = advance().text;
        // The '=' is looked for only when the parameters were read without failure. Either call
        // has already reported its own error, so this branch just recovers.
        if (!parameters(d.params, false) || !expectPunct("=", "before the system call's identifier")) {
            synchronize();
            return;
        }
        if (!at(Tok::Integer)) {
            error(cur(), "expected the system call's identifier (a number such as 0x6E83677A)");
            synchronize();
            return;
        }
        d.id = advance().integer;
        m_m.syscalls.push_back(std::move(d));
        endOfStatement();
    }

    void skipLineEnds()
    {
        while (at(Tok::Newline))
            advance();
    }

    // --- statements ---
    Stmt* block()
    {
        // Must be entered with '{' as the current token, which is consumed without a check.
        DepthGuard guard(*this);
        Stmt* b = m_m.newStmt(StmtKind::Block, cur().offset, cur().line);
        advance(); // {
        if (!guard.ok) {
            // The '{' is already consumed, so this passes its matching '}' and the caller goes on
            // after the block as if it had been parsed. An empty block is returned, not null.
            skipBalanced();
            return b;
        }
        skipNewlines();
        while (!atPunct("}") && !at(Tok::End) && !m_diags.full()) {
            // A null means the statement was broken and has been skipped; it is left out of the
            // body.
            if (Stmt* s = statement())
                b->body.push_back(s);
            skipNewlines();
        }
        if (!atPunct("}"))
            error(cur(), "expected '}' to close the block opened on line " + std::to_string(b->line));
        else
            advance();
        return b;
    }
    // Skips to after the '}' that matches the one just consumed.
    void skipBalanced()
    {
        // Starts at 1 for the brace already consumed. Over `a { b } }` it goes 1, 2, 1, 0 and
        // stops after the last '}'. An unclosed block ends at Tok::End.
        int depth = 1;
        while (!at(Tok::End) && depth > 0) {
            if (atPunct("{"))
                ++depth;
            else if (atPunct("}"))
                --depth;
            advance();
        }
    }

    Stmt* bodyBlock(const char* what)
    {
        skipLineEnds();
        if (!atPunct("{")) {
            error(cur(), std::string("expected '{' to open the body of ") + what + ", found " + describe(cur()));
            synchronize();
            // An empty block stands in for the missing body, so the caller's field is set to a
            // real node in either case. The opening '{' may stand on a later line than the
            // statement's head.
            return m_m.newStmt(StmtKind::Block, cur().offset, cur().line);
        }
        return block();
    }

    // The order of the tests decides what a leading name means. Keywords come first, so `while:`
    // cannot be a label; then a name before ':' is a label, and a name before a text is a speaker.
    // Whatever remains is an assignment or an expression. Null is returned only after an error was
    // recovered from.
    Stmt* statement()
    {
        DepthGuard guard(*this);
        const Token& t = cur();
        if (!guard.ok) {
            synchronize();
            return nullptr;
        }
        if (atPunct("{"))
            return block();
        if (atType()) {
            // The variable becomes an ordinary Var node that carries its declared type, so the
            // declaration has the same `target` and `value` fields as an assignment.
            Stmt* s = m_m.newStmt(StmtKind::VarDecl, t.offset, t.line);
            Type ty = type();
            if (!at(Tok::Variable)) {
                error(cur(), "expected a variable name after the type, found " + describe(cur()));
                synchronize();
                return nullptr;
            }
            const Token& v = advance();
            s->target = m_m.newExpr(ExprKind::Var, v.offset);
            s->target->name = v.text;
            s->target->type = ty;
            if (acceptPunct("="))
                s->value = expression();
            endOfStatement();
            return s;
        }
        if (at(Tok::Name)) {
            if (t.text == "if")
                return ifStatement();
            if (t.text == "while") {
                advance();
                Stmt* s = m_m.newStmt(StmtKind::While, t.offset, t.line);
                s->value = expression();
                s->then = bodyBlock("while");
                endOfStatement();
                return s;
            }
            if (t.text == "for")
                return forStatement();
            if (t.text == "switch")
                return switchStatement();
            if (t.text == "break" || t.text == "continue") {
                advance();
                Stmt* s = m_m.newStmt(t.text == "break" ? StmtKind::Break : StmtKind::Continue, t.offset, t.line);
                endOfStatement();
                return s;
            }
            if (t.text == "return") {
                advance();
                Stmt* s = m_m.newStmt(StmtKind::Return, t.offset, t.line);
                if (!at(Tok::Newline) && !atPunct(";") && !atPunct("}") && !at(Tok::End))
                    s->value = expression();
                endOfStatement();
                return s;
            }
            if (t.text == "goto") {
                advance();
                Stmt* s = m_m.newStmt(StmtKind::Goto, t.offset, t.line);
                s->label = labelName();
                endOfStatement();
                return s;
            }
            if (t.text == "on")
                return onStatement();
            // `skip` is a statement only when nothing else follows it. That leaves `skip:` usable
            // as a label and `skip "..."` as a line spoken by someone of that name.
            if (t.text == "skip" && (peek().kind == Tok::Newline || peek().punct(";") || peek().punct("}"))) {
                advance();
                Stmt* s = m_m.newStmt(StmtKind::Skip, t.offset, t.line);
                endOfStatement();
                return s;
            }
            // A label does not call endOfStatement(), so a statement may follow it on the same
            // line.
            if (peek().punct(":")) {
                advance();
                advance();
                Stmt* s = m_m.newStmt(StmtKind::Label, t.offset, t.line);
                s->label = t.text;
                return s;
            }
            if (peek().kind == Tok::String)
                return story(&t);
        }
        if (at(Tok::String))
            return story(nullptr);
        Stmt* s = simpleStatement();
        endOfStatement();
        return s;
    }

    std::string_view labelName()
    {
        if (!at(Tok::Name)) {
            error(cur(), "expected a label name, found " + describe(cur()));
            // The empty label still goes into the caller's statement; the reported error is what
            // marks it as broken.
            return {};
        }
        return advance().text;
    }

    // An assignment, or an expression used as a statement (calls, ++, --).
    Stmt* simpleStatement()
    {
        // The left side is read as a full expression before the operator is known, and nothing
        // here checks that it can be assigned to. The right side is a plain expression, so in `_a
        // = _b = 1` the second '=' is reported by endOfStatement(). The end of the statement is
        // left to the caller, since a for header ends its parts with ';' and ')'.
        const Token& t = cur();
        Expr* e = expression();
        if (isAssignOp(cur())) {
            Stmt* s = m_m.newStmt(StmtKind::Assign, t.offset, t.line);
            s->op = advance().text;
            s->target = e;
            s->value = expression();
            return s;
        }
        Stmt* s = m_m.newStmt(StmtKind::Expr, t.offset, t.line);
        s->value = e;
        return s;
    }

    Stmt* ifStatement()
    {
        const Token& t = advance();
        Stmt* s = m_m.newStmt(StmtKind::If, t.offset, t.line);
        s->value = expression();
        s->then = bodyBlock("if");
        // else may follow on the next line.
        size_t save = m_p;
        skipLineEnds();
        if (atWord("else")) {
            advance();
            if (atWord("if"))
                s->otherwise = ifStatement();
            else
                s->otherwise = bodyBlock("else");
            return s;
        }
        m_p = save;
        endOfStatement();
        return s;
    }

    Stmt* forStatement()
    {
        const Token& t = advance();
        Stmt* s = m_m.newStmt(StmtKind::For, t.offset, t.line);
        if (!expectPunct("(", "after 'for'")) {
            synchronize();
            return s;
        }
        // Each of the three parts may be empty: `for (;;) { }` sets neither init, value nor step.
        // The two ';' must still be there.
        if (!atPunct(";")) {
            if (atType()) {
                error(cur(), "declare the loop variable before the for statement");
                synchronize();
                return s;
            }
            s->init = simpleStatement();
        }
        expectPunct(";", "after the for statement's start");
        if (!atPunct(";"))
            s->value = expression();
        expectPunct(";", "after the for statement's condition");
        if (!atPunct(")"))
            s->step = simpleStatement();
        if (!expectPunct(")", "to close the for statement's header")) {
            synchronize();
            return s;
        }
        s->then = bodyBlock("for");
        endOfStatement();
        return s;
    }

    Stmt* switchStatement()
    {
        const Token& t = advance();
        Stmt* s = m_m.newStmt(StmtKind::Switch, t.offset, t.line);
        s->value = expression();
        skipLineEnds();
        if (!expectPunct("{", "to open the switch's cases")) {
            synchronize();
            return s;
        }
        skipNewlines();
        while (!atPunct("}") && !at(Tok::End) && !m_diags.full()) {
            // An arm without tests is the default, as `case` adds at least one. The ':' is
            // optional, and the body must have braces, so an arm ends at its own '}'.
            CaseArm arm;
            arm.offset = cur().offset;
            if (acceptWord("default")) {
                acceptPunct(":");
            } else if (acceptWord("case")) {
                do {
                    // `case 1, 3..5, ..0, 9.. {` gives four tests: 1 with low and high the same
                    // node; a range from 3 to 5; a range with only high, 0; and a range with only
                    // low, 9. An open upper end is recognised by the '{', ',' or ':' right after
                    // the "..".
                    CaseArm::Test test;
                    if (acceptPunct("..")) {
                        test.range = true;
                        test.high = expression();
                    } else {
                        test.low = expression();
                        if (acceptPunct("..")) {
                            test.range = true;
                            if (!atPunct("{") && !atPunct(",") && !atPunct(":"))
                                test.high = expression();
                        } else {
                            // Both ends share one node, so a change made through one of them shows
                            // in the other.
                            test.high = test.low;
                        }
                    }
                    arm.tests.push_back(test);
                } while (acceptPunct(","));
                acceptPunct(":");
            } else {
                error(cur(), "expected 'case' or 'default' in the switch, found " + describe(cur()));
                // The current token is not '}' here, so synchronize() moves at least one token on
                // and the loop cannot stall on the same word.
                synchronize();
                skipNewlines();
                continue;
            }
            arm.body = bodyBlock("the case");
            s->cases.push_back(arm);
            skipNewlines();
        }
        if (!expectPunct("}", "to close the switch"))
            return s;
        endOfStatement();
        return s;
    }

    Stmt* onStatement()
    {
        const Token& t = advance();
        const Token& what = cur();
        // Begins as a button statement; `clear`, `skip` and `return` change the kind afterwards.
        // All forms except `on clear` need `goto` and a label.
        Stmt* s = m_m.newStmt(StmtKind::OnButton, t.offset, t.line);
        if (acceptWord("clear")) {
            s->kind = StmtKind::ClearButtons;
            endOfStatement();
            return s;
        }
        if (acceptWord("left")) {
            s->button = Button::Left;
        } else if (acceptWord("middle")) {
            s->button = Button::Middle;
        } else if (acceptWord("right")) {
            s->button = Button::Right;
        } else if (acceptWord("all")) {
            s->button = Button::All;
        } else if (acceptWord("skip")) {
            s->kind = StmtKind::SetSkip;
        } else if (acceptWord("return")) {
            s->kind = StmtKind::Redirect;
        } else {
            error(what, "expected left, middle, right, all, clear, skip or return after 'on', found " + describe(what));
            synchronize();
            return nullptr;
        }
        if (!acceptWord("goto")) {
            error(cur(), "expected 'goto LABEL', found " + describe(cur()));
            synchronize();
            return nullptr;
        }
        s->label = labelName();
        endOfStatement();
        return s;
    }

    // --- story text ---
    Stmt* story(const Token* speaker)
    {
        // The statement is placed at the speaker when there is one, otherwise at the text.
        // statement() has already checked that a text token follows the speaker.
        const Token& first = speaker ? *speaker : cur();
        if (speaker)
            advance();
        Stmt* s = m_m.newStmt(StmtKind::Story, first.offset, first.line);
        const Token& text = advance();
        std::string utf8;
        if (speaker) {
            // The name and the opening bracket start the same run as the text, so up to the first
            // command they form one piece: Anna "Hi" begins with Anna「Hi.
            utf8 += speaker->text;
            utf8 += "\xE3\x80\x8C"; // 「
        }
        storyPieces(s, text, utf8);
        // storyPieces() leaves its last run in `utf8`, and this turns it into a piece. It also
        // saves the text that came before a command with no closing brace.
        flushText(s, text.offset, utf8);
        if (speaker) {
            // The closing 」 ends the spoken text, before the controls that
            // end the line (a wait or a page).
            size_t at = s->pieces.size();
            while (at > 0 && s->pieces[at - 1].kind == StoryPiece::Kind::Control && s->pieces[at - 1].text != "d")
                --at;
            StoryPiece close(StoryPiece::Kind::Text, text.offset);
            appendCp932(m_encoder, "\xE3\x80\x8D", close.text); // 」
            s->pieces.insert(s->pieces.begin() + static_cast<std::ptrdiff_t>(at), std::move(close));
        }
        endOfStatement();
        return s;
    }

    void flushText(Stmt* s, uint32_t offset, std::string& utf8)
    {
        // Two commands in a row, or one at the very start, would otherwise produce empty text
        // pieces.
        if (utf8.empty())
            return;
        StoryPiece piece(StoryPiece::Kind::Text, offset);
        std::string problem = appendCp932(m_encoder, utf8, piece.text);
        if (!problem.empty())
            m_diags.error(offset, problem);
        s->pieces.push_back(std::move(piece));
        utf8.clear();
    }

    void storyPieces(Stmt* s, const Token& text, std::string& utf8)
    {
        // `body` still has its escapes undecoded, so index i plus `base` is a true source
        // position. Going byte by byte is sound for UTF-8, because the bytes of a multi-byte
        // character are all 0x80 or above and cannot equal '\', '{' or '}'.
        std::string_view body = text.text;
        uint32_t base = text.offset + 1; // the body starts after the quote
        // Where the text now gathered in `utf8` began, used as the position of its piece and of an
        // encoding error.
        size_t runStart = 0;
        for (size_t i = 0; i < body.size();) {
            char c = body[i];
            if (c == '\\') {
                bool raw;
                unsigned char byte;
                size_t n = escapeAt(body, i, utf8, raw, byte);
                if (n == 0) {
                    m_diags.error(base + i, "unknown escape; use \\n \\t \\\" \\\\ \\{ \\} or \\xNN");
                    // Skips the backslash and the character after it. This may pass the end of the
                    // body, which the loop condition tolerates.
                    n = 2;
                } else if (raw) {
                    // A raw byte is already in its final form and must not go through the encoder
                    // as UTF-8. The text gathered so far is written first to keep the order, and
                    // the byte gets a piece of its own.
                    flushText(s, base + runStart, utf8);
                    StoryPiece piece(StoryPiece::Kind::Text, static_cast<uint32_t>(base + i));
                    piece.text.assign(1, static_cast<char>(byte));
                    s->pieces.push_back(std::move(piece));
                    runStart = i + n;
                }
                i += n;
                continue;
            }
            // Doubled braces are tested before single ones, so {{n}} yields the text {n} and not a
            // command.
            if (c == '{' && i + 1 < body.size() && body[i + 1] == '{') {
                utf8 += '{';
                i += 2;
                continue;
            }
            if (c == '}' && i + 1 < body.size() && body[i + 1] == '}') {
                utf8 += '}';
                i += 2;
                continue;
            }
            if (c == '{') {
                // With `Hi{n}!` whose quote is at offset 100, base is 101, i is 2 and close is 4.
                // "Hi" is flushed, control() gets "n" at offset 104, and the scan goes on at index
                // 5 with a new run.
                size_t close = commandClose(body, i);
                if (close == std::string_view::npos) {
                    m_diags.error(base + i, "the console command has no closing '}' (write a brace as {{)");
                    return;
                }
                flushText(s, base + runStart, utf8);
                control(s, body.substr(i + 1, close - i - 1), base + i + 1, text.line);
                i = close + 1;
                runStart = i;
                continue;
            }
            if (c == '}') {
                m_diags.error(base + i, "a '}' without its '{' (write a brace as }})");
                ++i;
                continue;
            }
            utf8 += c;
            ++i;
        }
    }

    // The closing brace of the command opened at body[open], skipping texts
    // inside it; npos when there is none.
    static size_t commandClose(std::string_view body, size_t open)
    {
        // A '}' between quotes does not end the command. The character after a backslash is
        // skipped, so an escaped quote does not switch the state.
        bool quoted = false;
        for (size_t i = open + 1; i < body.size(); ++i) {
            if (body[i] == '\\' && i + 1 < body.size())
                ++i;
            else if (body[i] == '"')
                quoted = !quoted;
            else if (body[i] == '}' && !quoted)
                return i;
        }
        return std::string_view::npos;
    }

    void control(Stmt* s, std::string_view inside, uint32_t offset, int line)
    {
        size_t n = 0;
        while (n < inside.size() && inside[n] == ' ')
            ++n;
        // The word takes letters only, so {s20} reads the same as {s 20}: the word is "s" and "20"
        // is left to be lexed as a value.
        size_t wordStart = n;
        while (n < inside.size() && ((inside[n] >= 'a' && inside[n] <= 'z') || (inside[n] >= 'A' && inside[n] <= 'Z')))
            ++n;
        std::string_view word = inside.substr(wordStart, n - wordStart);
        StoryPiece piece(StoryPiece::Kind::Control, offset + static_cast<uint32_t>(wordStart));
        if (word == "v" || word == "voice") {
            // {v NAME} or {v1 NAME}: the loop digit and the file name go
            // into the command text as they are.
            std::string loop = "0";
            // Only a single digit directly after the word is the loop digit. {v door} becomes
            // "v0door" and {v1 door} becomes "v1door", while {v 1a} keeps the digit in the name
            // and becomes "v01a".
            if (n < inside.size() && inside[n] >= '0' && inside[n] <= '9')
                loop = std::string(1, inside[n++]);
            std::string_view file = inside.substr(n);
            while (!file.empty() && file.front() == ' ')
                file.remove_prefix(1);
            while (!file.empty() && file.back() == ' ')
                file.remove_suffix(1);
            if (file.empty()) {
                m_diags.error(piece.offset, "a voice command names its file: {v NAME}");
                return;
            }
            std::string problem = appendCp932(m_encoder, "v" + loop + std::string(file), piece.text);
            if (!problem.empty())
                m_diags.error(piece.offset, problem);
            s->pieces.push_back(std::move(piece));
            return;
        }
        const ControlForm* form = nullptr;
        for (const auto& f : kControls) {
            if ((word.size() == 1 && word[0] == f.letter) || word == f.name) {
                form = &f;
                break;
            }
        }
        if (!form) {
            m_diags.error(piece.offset, "unknown console command '" + std::string(word.substr(0, 40)) +
                    "' (n, p, w, t, s, c, f, l, o, d, x, z, r, v or their long names)");
            return;
        }
        piece.text.assign(1, form->letter);
        Diagnostics& diags = m_diags;
        // The values are lexed afresh with the offset of the first character after the word, so
        // errors inside them point into the original source.
        std::vector<Token> tokens = lex(inside.substr(n), diags, offset + static_cast<uint32_t>(n), line);
        ParserImpl sub(m_source, std::move(tokens), m_m, diags);
        // The depth is carried over, so nesting inside a command counts on from the statement
        // around it instead of starting at zero. The nodes that `sub` creates come from m_m, which
        // is why their pointers can be used after it is gone.
        sub.m_depth = m_depth;
        std::vector<Expr*> values = sub.valueList();
        piece.values.assign(values.begin(), values.end());
        int count = static_cast<int>(piece.values.size());
        if (count < form->minValues || count > form->maxValues) {
            std::string want = form->minValues == form->maxValues ? std::to_string(form->minValues)
                                                                  : std::to_string(form->minValues) + " to " +
                    std::to_string(form->maxValues);
            m_diags.error(piece.offset, "the console command '" + std::string(word) + "' takes " + want +
                    " values, not " + std::to_string(count));
            return;
        }
        // Optional values take their defaults, so the command pops its
        // fixed count.
        for (int k = count; k < form->maxValues; ++k) {
            Expr* d = m_m.newExpr(ExprKind::Int, piece.offset);
            d->intValue = form->defaults[k];
            piece.values.push_back(d);
        }
        if (form->letter == 'f') {
            // Written face first; the command takes height, width, pitch,
            // proportional and then the face.
            Expr* face = piece.values[0];
            piece.values.erase(piece.values.begin());
            piece.values.push_back(face);
        }
        s->pieces.push_back(std::move(piece));
    }

    // --- expressions ---
    Expr* expression() { return binary(0); }

    // Precedence climbing: operands bind to operators of level `level` and
    // above, operators of one level group to the left.
    Expr* binary(int level)
    {
        Expr* left = unary();
        // Only operators above `level` are taken. In `a - b - c` the right side of the first '-'
        // is read with that operator's own level, so it stops before the second '-', and this loop
        // then builds (a - b) - c. A higher operator, as in `a - b * c`, is taken by the inner
        // call and ends up under the right side.
        while (cur().binaryLevel >= level + 1) {
            int opLevel = cur().binaryLevel;
            const Token& t = advance();
            Expr* e = m_m.newExpr(ExprKind::Binary, t.offset);
            e->op = t.text;
            e->left = left;
            e->right = binary(opLevel);
            left = e;
        }
        return left;
    }

    Expr* unary()
    {
        // Operands pass through here, including those in parentheses, arguments and indexes, so
        // one guard at this point bounds the recursion of all expressions.
        DepthGuard guard(*this);
        const Token& t = cur();
        if (!guard.ok) {
            // Drops the rest of the line but leaves the line end for endOfStatement(). The Int
            // node stands in for the operand, so callers can use the result without a null test.
            while (!at(Tok::End) && !at(Tok::Newline))
                advance();
            return m_m.newExpr(ExprKind::Int, t.offset);
        }
        if (t.punct("-") || t.punct("!") || t.punct("~")) {
            advance();
            Expr* operand = unary();
            // A negative literal stays a literal.
            if (t.punct("-") && operand->kind == ExprKind::Int) {
                // Done in unsigned arithmetic because negating the smallest int32_t overflows. For
                // -2147483648 the operand was stored as 0x80000000, and 0u minus that is again
                // 0x80000000, the intended value.
                operand->intValue = static_cast<int32_t>(0u - static_cast<uint32_t>(operand->intValue));
                operand->offset = t.offset;
                return operand;
            }
            if (t.punct("-") && operand->kind == ExprKind::Float) {
                operand->floatValue = -operand->floatValue;
                operand->offset = t.offset;
                return operand;
            }
            Expr* e = m_m.newExpr(ExprKind::Unary, t.offset);
            e->op = t.text;
            e->left = operand;
            return e;
        }
        if (t.punct("++") || t.punct("--")) {
            advance();
            Expr* operand = unary();
            // An array element is a Var node with indexes, so ++_a[2] passes this test. The
            // increment is recorded on the variable's node itself, not in a node around it, which
            // is why there is room for one only.
            if (operand->kind != ExprKind::Var) {
                error(t, "'" + std::string(t.text) + "' needs a variable or an array element");
                return operand;
            }
            if (operand->increment != Increment::None)
                error(t, "a variable takes one increment or decrement at a time");
            operand->increment = t.punct("++") ? Increment::PreInc : Increment::PreDec;
            operand->offset = t.offset;
            return operand;
        }
        if (t.punct("&")) {
            advance();
            if (!at(Tok::Function)) {
                error(cur(), "'&' takes a function name: &$name gives its hash");
                return m_m.newExpr(ExprKind::Int, t.offset);
            }
            Expr* e = m_m.newExpr(ExprKind::FuncRef, t.offset);
            e->name = advance().text;
            return e;
        }
        return postfix(primary());
    }

    Expr* postfix(Expr* e)
    {
        while (atPunct("++") || atPunct("--")) {
            const Token& t = advance();
            if (e->kind != ExprKind::Var) {
                error(t, "'" + std::string(t.text) + "' needs a variable or an array element");
                // Going on with the loop consumes further ++ or -- too, so they are not left
                // behind as a second error.
                continue;
            }
            if (e->increment != Increment::None)
                error(t, "a variable takes one increment or decrement at a time");
            e->increment = t.punct("++") ? Increment::PostInc : Increment::PostDec;
        }
        return e;
    }

    std::vector<Expr*> arguments()
    {
        std::vector<Expr*> args;
        // The caller has checked that '(' is current. A ',' must be followed by a value, so `(1,)`
        // is an error.
        advance(); // (
        if (acceptPunct(")"))
            return args;
        do {
            args.push_back(expression());
        } while (acceptPunct(","));
        if (!expectPunct(")", "after the arguments"))
            skipTo(")");
        return args;
    }
    void skipTo(std::string_view p)
    {
        // Stays on the line and within the block: if the wanted token is not found there, nothing
        // more is consumed and the statement's own recovery takes over.
        while (!at(Tok::End) && !at(Tok::Newline) && !atPunct(p) && !atPunct("}"))
            advance();
        acceptPunct(p);
    }

    Expr* primary()
    {
        const Token& t = cur();
        switch (t.kind) {
        case Tok::Integer: {
            advance();
            Expr* e = m_m.newExpr(ExprKind::Int, t.offset);
            // Keeps the low 32 bits, so 0xFFFFFFFF becomes -1.
            e->intValue = static_cast<int32_t>(t.integer);
            return e;
        }
        case Tok::Float: {
            advance();
            Expr* e = m_m.newExpr(ExprKind::Float, t.offset);
            e->floatValue = floatValue(t.text);
            return e;
        }
        case Tok::String: {
            Expr* e = m_m.newExpr(ExprKind::String, t.offset);
            advance();
            std::string text = plainText(t);
            // The size is passed explicitly because an escape such as \x00 can put a zero byte
            // inside the text.
            e->text.assign(text.data(), text.size());
            return e;
        }
        case Tok::Variable: {
            advance();
            Expr* e = m_m.newExpr(ExprKind::Var, t.offset);
            e->name = t.text;
            while (atPunct("[")) {
                // Each bracket pair adds one index, so _a[1][2] has two entries in `args`,
                // outermost dimension first.
                advance();
                e->args.push_back(expression());
                if (!expectPunct("]", "after the index"))
                    skipTo("]");
            }
            if (e->args.size() > 3)
                error(t, "an array has at most three dimensions");
            return e;
        }
        case Tok::Function: {
            advance();
            Expr* e = m_m.newExpr(ExprKind::Call, t.offset);
            e->name = t.text;
            if (!atPunct("(")) {
                error(cur(), "expected '(' after the function's name (a function's hash is written &" +
                        std::string(t.text) + ")");
                return e;
            }
            setArgs(e, arguments());
            return e;
        }
        case Tok::Name: {
            if (t.text == "int" || t.text == "float") {
                if (peek().punct("(")) {
                    advance();
                    Expr* e = m_m.newExpr(ExprKind::Cast, t.offset);
                    e->castTo = t.text == "int" ? Type::Int : Type::Float;
                    std::vector<Expr*> args = arguments();
                    if (args.size() != 1)
                        error(t, "a conversion takes one value");
                    // With no value a placeholder fills `left`, so the cast has an operand; with
                    // several, the first is kept.
                    e->left = args.empty() ? m_m.newExpr(ExprKind::Int, t.offset) : args[0];
                    return e;
                }
            }
            if (t.text == "new")
                return newArray();
            if (t.text == "syscall" && peek().punct("(")) {
                advance();
                Expr* e = m_m.newExpr(ExprKind::Syscall, t.offset);
                setArgs(e, arguments());
                // The identifier must already be a literal at this stage; the name of a constant
                // is not accepted. For syscall(0x10, _a) the id becomes 16 and `args` keeps just
                // _a.
                if (e->args.empty() || e->args[0]->kind != ExprKind::Int) {
                    error(t, "syscall(ID, ...) takes the system call's identifier as a number first");
                } else {
                    e->hasSyscallId = true;
                    // The cast back to unsigned restores the bits of an identifier above
                    // 0x7FFFFFFF, which was stored as a negative int.
                    e->syscallId = static_cast<uint32_t>(e->args[0]->intValue);
                    e->args.erase(e->args.begin());
                }
                return e;
            }
            advance();
            if (atPunct("(")) {
                // A plain name before '(' is a system call by name. It has no identifier here,
                // unlike the syscall(ID, ...) form.
                Expr* e = m_m.newExpr(ExprKind::Syscall, t.offset);
                e->name = t.text;
                setArgs(e, arguments());
                return e;
            }
            Expr* e = m_m.newExpr(ExprKind::Name, t.offset);
            e->name = t.text;
            return e;
        }
        case Tok::Punct:
            if (t.text == "(") {
                advance();
                // Parentheses leave no node of their own; the grouping lives in the shape of the
                // tree. So (_a)++ is the same as _a++, and -(5) becomes a literal.
                Expr* e = expression();
                if (!expectPunct(")", "to close the parenthesis"))
                    skipTo(")");
                return e;
            }
            break;
        default: break;
        }
        if (t.kind == Tok::Bad)
            error(t, "unexpected character '" + std::string(t.text) + "'");
        else
            error(t, "expected a value, found " + describe(t));
        // Closing tokens and line ends stay in place for the caller that waits for them. In `$f(1,
        // )` the missing value is reported at ')', and arguments() then still finds its ')'. Other
        // tokens are dropped so that the parser moves on.
        if (!at(Tok::End) && !at(Tok::Newline) && !atPunct("}") && !atPunct(")"))
            advance();
        return m_m.newExpr(ExprKind::Int, t.offset);
    }

    static void setArgs(Expr* e, const std::vector<Expr*>& args) { e->args.assign(args.begin(), args.end()); }

    Expr* newArray()
    {
        const Token& t = advance(); // new
        Expr* e = m_m.newExpr(ExprKind::NewArray, t.offset);
        if (!(atWord("int") || atWord("float") || atWord("string"))) {
            error(cur(), "expected int, float or string after 'new'");
            return e;
        }
        std::string_view base = advance().text;
        // castTo is the array type of the element whatever the number of sizes: new int[4][8] has
        // the type for int arrays and the two sizes in `args`.
        e->castTo = arrayOf(base == "int" ? Type::Int : base == "float" ? Type::Float : Type::String);
        while (atPunct("[")) {
            advance();
            e->args.push_back(expression());
            if (!expectPunct("]", "after the array size"))
                skipTo("]");
        }
        if (e->args.empty() || e->args.size() > 3)
            error(t, "a new array has one to three sizes: new int[10], new int[4][8]");
        return e;
    }

    // Decodes an ordinary text literal (no console commands).
    std::string plainText(const Token& t)
    {
        std::string utf8, out;
        std::string_view body = t.text;
        for (size_t i = 0; i < body.size();) {
            if (body[i] == '\\') {
                bool raw;
                unsigned char byte;
                size_t n = escapeAt(body, i, utf8, raw, byte);
                if (n == 0) {
                    m_diags.error(t.offset + 1 + i, "unknown escape; use \\n \\t \\\" \\\\ or \\xNN");
                    n = 2;
                } else if (raw) {
                    // Text gathered before a raw byte is encoded first, otherwise the byte would
                    // land ahead of it. For `a\x81b` the output grows as "a", then the byte 0x81,
                    // then "b" by the last flush.
                    flush(t, utf8, out);
                    out += static_cast<char>(byte);
                }
                i += n;
                continue;
            }
            utf8 += body[i++];
        }
        flush(t, utf8, out);
        // The limit applies to the encoded bytes, not to the source: a kana takes three bytes in
        // UTF-8 but two in CP932.
        if (out.size() > 0xFFFE)
            m_diags.error(t.offset, "a text holds at most 65534 bytes");
        return out;
    }
    void flush(const Token& t, std::string& utf8, std::string& out)
    {
        // The run is cleared even after a problem, so the same text is not encoded and reported
        // again by the next flush.
        std::string problem = m_encoder.append(utf8, out);
        if (!problem.empty())
            m_diags.error(t.offset, problem);
        utf8.clear();
    }

    const SourceText& m_source;
    // Not changed after construction. Saved indexes such as bodyToken and references returned by
    // advance() depend on that.
    std::vector<Token> m_t;
    size_t m_p = 0;
    Module& m_m;
    Diagnostics& m_diags;
    int m_depth = 0;
    bool m_depthReported = false;
    bool m_seenDeclaration = false;
    // UINT32_MAX stands for no error yet, so error() does not treat that offset as a repeat.
    uint32_t m_lastErrorOffset = UINT32_MAX;
    TextEncoder m_encoder;
};

// The whole source is lexed here, so lexing errors reach `diags` before those of the parser. The
// module and the diagnostics are held by reference and must outlive this object.
Parser::Parser(const SourceText& source, Module& module, Diagnostics& diags)
    : m_impl(std::make_unique<ParserImpl>(source, lex(source.text(), diags), module, diags))
{
}

// Defined here, where ParserImpl is a complete type, because the unique_ptr needs that to delete
// it.
Parser::~Parser() = default;

void Parser::declarations() { m_impl->file(); }

// Call after declarations() on the same Parser, which is what fills in the function's bodyToken.
void Parser::body(FunctionDecl& f) { m_impl->body(f); }

} // namespace quoril::script
