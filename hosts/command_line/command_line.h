/* command_line.h - runs a host's command line through CLI11 and words its errors the way
 * both hosts report them */
#ifndef COMMAND_LINE_H
#define COMMAND_LINE_H

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

/* Sets up app for a host: no built-in help (each host prints its own usage for "-h" and
 * "--help", flagged into *help), every option taking its value once per occurrence, the
 * last occurrence winning for single values, and unknown words kept for the caller.
 * Cannot fail. */
void PrepareHostCommandLine(CLI::App *app, bool *help);

/* Adds an option that may be given again and again, one value each time ("--filter a
 * --filter b"), every value kept in order in *values. Cannot fail. */
void AddRepeatedOption(CLI::App *app, const char *name, std::vector<std::string> *values);

/* Parses argv[1..argc-1] with app. Returns true with *rest holding, in order, the words no
 * option took (positional arguments and unknown options, which the caller judges); false
 * with *error as "OPTION: unknown option or missing value" when an option lacks its value,
 * or CLI11's own text for any other malformed line. */
bool RunHostCommandLine(CLI::App *app, int argc, const char *const *argv, std::vector<std::string> *rest,
                        std::string *error);

/* Returns true when word is written as an option ("--" first). Cannot fail. */
bool LooksLikeOption(const std::string &word);

#endif /* COMMAND_LINE_H */
