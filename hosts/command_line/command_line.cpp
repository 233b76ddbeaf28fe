/* command_line.cpp - runs a host's command line through CLI11 and words its errors the way
 * both hosts report them */
#include "command_line.h"

void PrepareHostCommandLine(CLI::App *app, bool *help)
{
    app->set_help_flag();
    app->add_flag("-h,--help", *help);
    app->allow_extras();
    /* A single value given twice: the last one counts. */
    app->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

void AddRepeatedOption(CLI::App *app, const char *name, std::vector<std::string> *values)
{
    /* One value an occurrence, so "--filter a b" leaves "b" to the caller. */
    app->add_option(name, *values)->allow_extra_args(false)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

/* The option's name that CLI11 puts in front of its message ("--port: 1 required ..."). */
static std::string OptionNamed(const CLI::Error &e)
{
    std::string text = e.what();
    size_t colon = text.find(':');
    return colon == std::string::npos ? text : text.substr(0, colon);
}

bool RunHostCommandLine(CLI::App *app, int argc, const char *const *argv, std::vector<std::string> *rest,
                        std::string *error)
{
    error->clear();
    rest->clear();
    try {
        app->parse(argc, argv);
    } catch (const CLI::ArgumentMismatch &e) {
        *error = OptionNamed(e) + ": unknown option or missing value";
        return false;
    } catch (const CLI::ParseError &e) {
        *error = e.what();
        return false;
    }
    *rest = app->remaining();
    return true;
}

bool LooksLikeOption(const std::string &word)
{
    return word.compare(0, 2, "--") == 0;
}
