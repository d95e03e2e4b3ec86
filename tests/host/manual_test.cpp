// What zekdemo --help says against its manual page: the same options both ways, the
// keys of the window, what an option needs, and lines that fit a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixture_data.hpp"

namespace {

using testing_support::Ran;

std::string help_text() {
    const Ran ran = testing_support::run_command(std::string(ZEKDEMO_PATH) + " --help");
    EXPECT_EQ(ran.status, 0);
    return ran.output;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The lines of the manual page's section `name`, up to the next.
std::vector<std::string> man_section(const std::string& name) {
    std::vector<std::string> section;
    bool inside = false;
    for (const std::string& line : testing_support::lines_of(ZEK_MAN_PAGE)) {
        if (line.rfind(".SH ", 0) == 0) {
            inside = line == ".SH " + name;
            continue;
        }
        if (inside) section.push_back(line);
    }
    return section;
}

// A roff line as it reads: its macro gone, quoted words joined as the alternating
// fonts join them (".RB Alt+Enter \", \" F11" reads "Alt+Enter, F11"), "\-" a hyphen.
std::string roff_words(const std::string& line) {
    // ".BR", ".RB", ".BI" and the like alternate fonts; ".B" and ".I" join with spaces.
    const bool macro = !line.empty() && line[0] == '.';
    const std::size_t name_end = std::min(line.find(' '), line.size());
    const bool alternating = macro && name_end == 3;
    const std::string rest = macro ? line.substr(name_end) : " " + line;
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool in_word = false;
    for (const char c : rest) {
        if (c == '"') {
            quoted = !quoted;
            in_word = true;
            continue;
        }
        if (c == ' ' && !quoted) {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
            continue;
        }
        word += c;
        in_word = true;
    }
    if (in_word) words.push_back(word);
    std::string joined;
    for (std::size_t i = 0; i < words.size(); ++i) joined += (i > 0 && !alternating ? " " : "") + words[i];
    return std::regex_replace(joined, std::regex(R"(\\-)"), "-");
}

std::set<std::string> options_in(const std::vector<std::string>& text, const std::regex& pattern) {
    std::set<std::string> found;
    for (const std::string& line : text) {
        std::smatch match;
        if (std::regex_search(line, match, pattern)) found.insert(match[1]);
    }
    return found;
}

TEST(Manual, TheManualPageAndHelpNameTheSameOptions) {
    const std::set<std::string> in_help = options_in(lines(help_text()), std::regex(R"(^  (--[a-z-]+))"));
    std::vector<std::string> entries;
    const std::vector<std::string> section = man_section("OPTIONS");
    for (std::size_t i = 0; i + 1 < section.size(); ++i) {
        if (section[i] == ".TP") entries.push_back(roff_words(section[i + 1]));
    }
    const std::set<std::string> in_man = options_in(entries, std::regex(R"((--[a-z-]+))"));
    ASSERT_GT(in_help.size(), 10u);
    for (const std::string& option : in_help) EXPECT_TRUE(in_man.count(option)) << option << " is not in the manual page";
    for (const std::string& option : in_man) EXPECT_TRUE(in_help.count(option)) << option << " is not in --help";
}

TEST(Manual, HelpFitsEightyColumns) {
    for (const std::string& line : lines(help_text())) EXPECT_LE(line.size(), 80u) << line;
}

TEST(Manual, HelpListsEveryKeyOfTheWindowThatTheManualPageDoes) {
    const std::string help = help_text();
    const std::size_t keys_at = help.find("Keys in the window:");
    ASSERT_NE(keys_at, std::string::npos) << help;
    const std::string keys = help.substr(keys_at);
    const std::vector<std::string> section = man_section("KEYS");
    std::size_t labels = 0;
    for (std::size_t i = 0; i + 1 < section.size(); ++i) {
        if (section[i] != ".TP") continue;
        ++labels;
        // "space, End, keypad End, a mouse button", ". and ,": each key by itself.
        std::string label = roff_words(section[i + 1]);
        label = std::regex_replace(label, std::regex(" and "), ", ");
        std::size_t start = 0;
        while (start < label.size()) {
            const std::size_t comma = label.find(", ", start);
            const std::string key = label.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            EXPECT_NE(keys.find(key), std::string::npos) << "'" << key << "' of the manual page is not in --help's keys";
            start = comma == std::string::npos ? label.size() : comma + 2;
        }
    }
    EXPECT_GT(labels, 8u);
}

// What an option needs, as the program refuses it without, is what its entry in the
// manual page says it needs.
TEST(Manual, WhatAnOptionNeedsIsWhatTheManualPageSays) {
    const std::vector<std::string> section = man_section("OPTIONS");
    for (const std::string given : {"--frame-list 1", "--input 1:c", "--inspector-sheets none"}) {
        const Ran ran = testing_support::run_command(std::string(ZEKDEMO_PATH) + " " + given + " 2>&1");
        EXPECT_EQ(ran.status, 2) << given;
        const std::size_t needs = ran.output.find(" needs ");
        ASSERT_NE(needs, std::string::npos) << given << ": " << ran.output;
        const std::string option = given.substr(0, given.find(' '));
        // The option's entry: from its .TP to the next.
        std::string entry;
        for (std::size_t i = 0; i + 1 < section.size(); ++i) {
            if (section[i] != ".TP" || roff_words(section[i + 1]).rfind(option + " ", 0) != 0) continue;
            for (std::size_t j = i + 2; j < section.size() && section[j] != ".TP"; ++j) entry += roff_words(section[j]) + " ";
        }
        ASSERT_FALSE(entry.empty()) << option;
        EXPECT_NE(entry.find("Needs"), std::string::npos) << option << ": " << entry;
        const std::string wanted = ran.output.substr(needs, ran.output.find('\n', needs) - needs);
        const std::regex named("--[a-z-]+");
        for (auto it = std::sregex_iterator(wanted.begin(), wanted.end(), named); it != std::sregex_iterator(); ++it) {
            EXPECT_NE(entry.find(it->str()), std::string::npos) << option << " needs " << it->str() << ": " << entry;
        }
    }
}

}  // namespace
