#include "brakmoor/url_opener.h"

#include <gtest/gtest.h>

#include "brakmoor/web_address.h"

namespace brakmoor {
namespace {

TEST(OpenUrl, AcceptedAddresses) {
    for (const std::string& url : std::initializer_list<std::string>{
             "https://brakmoor.example/link?code=AB",
             "http://127.0.0.1:8080/link",
             "HTTP://brakmoor.example/",
             "hTTpS://brakmoor.example",
             "https://[::1]:3000/x",
             "https://bücher.example/",
             "https://brakmoor.example./a#b@c",
             "https://brakmoor.example/path?next=a@b",
             "mailto:a@b.c",
             "MAILTO:a@b.c",
             "tel:123",
             "https://a.example/" + std::string(max_openable_url_length - 18, 'x'),
         }) {
        EXPECT_EQ(open_url_refusal(url), std::nullopt) << url;
    }
}

TEST(OpenUrl, RefusedAddressesAndTheirTexts) {
    const std::string too_long = "https://a.example/" + std::string(max_openable_url_length, 'x');
    struct Case {
        std::string url;
        std::string error;
    } cases[] = {
        {"file:///etc/passwd", "Not allowed to open url file:///etc/passwd"},
        {"javascript:alert(1)", "Not allowed to open url javascript:alert(1)"},
        {"ftp://x", "Not allowed to open url ftp://x"},
        {"http:x", "Not allowed to open url http:x"},
        {"", "Not allowed to open url "},
        {too_long, "Not allowed to open url longer than 2048 characters"},
        {"https://user:secret@brakmoor.example/",
         "Not allowed to open url with a user name or password"},
        {"https://brakmoor.example@evil.example/",
         "Not allowed to open url with a user name or password"},
        {"http://--help", "Not allowed to open url http://--help: `--help` is not a valid host"},
        {"http://-x.example/",
         "Not allowed to open url http://-x.example/: `-x.example` is not a "
         "valid host"},
        {"https:///path", "Not allowed to open url https:///path: `` is not a valid host"},
        {"https://a..b/", "Not allowed to open url https://a..b/: `a..b` is not a valid host"},
        {"https://a_b.example/",
         "Not allowed to open url https://a_b.example/: `a_b.example` is "
         "not a valid host"},
        {"https://[zz::1]/",
         "Not allowed to open url https://[zz::1]/: `[zz::1]` is not a valid "
         "host"},
        {"https://a.example:99999/",
         "Not allowed to open url https://a.example:99999/: `99999` is not a valid port"},
        {"https://a.example:/",
         "Not allowed to open url https://a.example:/: `` is not a valid "
         "port"},
        {"https://a.example/ --help",
         "Not allowed to open url https://a.example/ --help: spaces, control characters and "
         "backslashes are not allowed"},
        {"https://evil.example\\@good.example/",
         "Not allowed to open url https://evil.example\\@good.example/: spaces, control "
         "characters and backslashes are not allowed"},
        {"https://a.example/\n",
         "Not allowed to open url https://a.example/\n: spaces, control characters and "
         "backslashes are not allowed"},
    };
    for (const auto& c : cases) EXPECT_EQ(open_url_refusal(c.url), c.error) << c.url;
}

TEST(WebAddress, LoopbackHosts) {
    for (const char* host : {"localhost", "LOCALHOST", "127.0.0.1", "127.1.2.3", "[::1]"})
        EXPECT_TRUE(is_loopback_host(host)) << host;
    for (const char* host : {"127.0.0.1.example", "127.0.0", "127.0.0.256", "128.0.0.1",
                             "localhost.example", "[::2]", "", "0x7f.0.0.1"})
        EXPECT_FALSE(is_loopback_host(host)) << host;
}

}  // namespace
}  // namespace brakmoor
