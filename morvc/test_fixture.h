// morvc/test_fixture.h: a compiler run over a text, for the unit tests.
//
// The fixture gives each test a fresh morvc_run, sends the console to a
// memory file, and reads a design text from a temporary file as the design
// source, the way the driver starts a run.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <regex>
#include <string>
#include <vector>

#include "msg.h"
#include "run.h"
#include "runfiles.h"
#include "stack.h"
#include "token.h"

class front_test : public ::testing::Test {
protected:
    morvc_run run;
    std::FILE* screen = nullptr;

    void SetUp() override {
        msg_reset_for_tests();
        run_files_reset();
        screen = std::tmpfile();
        msg_init(0);
        msg_state& s = msg_status();
        s.message_stream = s.plain_stream = s.char_stream = screen;
    }
    void TearDown() override {
        msg_reset_for_tests();
        run_files_reset();
        if (screen != nullptr) std::fclose(screen);
    }

    static std::FILE* file_with(const std::string& text) {
        std::FILE* f = std::tmpfile();
        std::fwrite(text.data(), 1, text.size(), f);
        std::rewind(f);
        return f;
    }
    static std::string read_all(std::FILE* f) {
        std::fflush(f);
        std::rewind(f);
        std::string out;
        int c;
        while ((c = std::fgetc(f)) != EOF) out += static_cast<char>(c);
        return out;
    }

    /// A fresh run and console, for tests that loop over cases.
    void restart() {
        TearDown();
        run.~morvc_run();
        new (&run) morvc_run;
        SetUp();
    }
    /// Starts reading `text` as the design file and fetches the first
    /// character.
    void start(const std::string& text, strlist args = {}) {
        run.stack.design_stream = file_with(text);
        push_source(run, source_kind::design_file, "", std::move(args));
        next_char(run);
    }
    /// Opens a listing in a memory file.
    std::FILE* open_listing(bool expand = false) {
        run.listing.stream = std::tmpfile();
        run.listing.expand = expand;
        return run.listing.stream;
    }
    std::string screen_text() { return read_all(screen); }
    /// The tokens of the rest of the input, one word each: names, numbers
    /// in decimal, strings quoted, operators as "op" and their code, ';'
    /// and ',', any other token as "t" and its code.
    std::string words() {
        std::string out;
        for (token_code c = next_token(run); c != token_code::end_of_input; c = next_token(run)) {
            if (!out.empty()) out += ' ';
            switch (c) {
            case token_code::identifier: out += run.tok.sym->name; break;
            case token_code::number: out += std::to_string(run.tok.number.value); break;
            case token_code::string: out += "'" + run.tok.string + "'"; break;
            case token_code::op: out += "op" + std::to_string(run.tok.op); break;
            case token_code::semicolon: out += ';'; break;
            case token_code::comma: out += ','; break;
            default: out += "t" + std::to_string(static_cast<int>(c)); break;
            }
        }
        return out;
    }
    /// The numbers of the messages on the console, in order, blank-separated.
    std::string messages() {
        std::string text = screen_text();
        std::string out;
        static const std::regex number(R"((Warning|Error) (\d{4}):)");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
             it != std::sregex_iterator(); ++it) {
            if (!out.empty()) out += ' ';
            out += (*it)[2].str();
        }
        return out;
    }

    /// Every character that next_char hands out until the end.
    std::string all_chars() {
        std::string out;
        for (int c = run.tok.lookahead; c != 0; c = next_char(run)) out += static_cast<char>(c);
        return out;
    }
};
