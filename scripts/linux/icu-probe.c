// icu-probe LIB_DIR VERSION — asks the ICU in LIB_DIR (the bundle's, with its trimmed data) for what
// Qt Core asks ICU for: German collation, a time zone's German name, a legacy codec and German
// upper case. Exits 1 and says which answer was missing when the data lacks something Qt needs.
// Loaded with dlopen so it needs no ICU headers of that version.
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

// Loads the ICU internationalisation library from the given directory and runs four independent
// checks against it, each returning 0 for the expected answer and 1 otherwise. main sets the
// library handle and version suffix first, because every check looks up its entry points through
// them. A check stops at its first problem and prints it to stderr, while the others still run.
// The exit status is 0 when all checks pass, 1 when the library does not load or a check fails,
// and 2 for a wrong argument count.
typedef uint16_t UChar;
typedef int UErrorCode;  // > 0 is a failure; warnings (fallback to root) are negative

static void* icu;
static char suffix[16];

static void* function(const char* name) {
    char versioned[64];
    // ICU exports carry the major version, so with suffix "74" the name "ucol_open" is looked up
    // as "ucol_open_74". Searching the handle also covers the library's dependencies, which is how
    // the codec and casing functions in the common library are found.
    snprintf(versioned, sizeof versioned, "%s_%s", name, suffix);
    void* f = dlsym(icu, versioned);
    if (!f) fprintf(stderr, "icu-probe: %s missing\n", versioned);
    return f;
}

static int failed(const char* what, UErrorCode status) {
    if (status <= 0) return 0;
    fprintf(stderr, "icu-probe: %s failed with ICU error %d\n", what, status);
    return 1;
}

static int collation(void) {
    void* (*open)(const char*, UErrorCode*) = function("ucol_open");
    int (*strcoll)(void*, const UChar*, int32_t, const UChar*, int32_t) = function("ucol_strcoll");
    if (!open || !strcoll) return 1;
    UErrorCode status = 0;
    void* german = open("de", &status);
    if (failed("ucol_open(de)", status)) return 1;
    const UChar a_umlaut[] = {0xE4}, b[] = {'b'};
    // By code unit ä (0xE4) sorts after b (0x62), so -1 can only come from real collation rules.
    if (strcoll(german, a_umlaut, 1, b, 1) != -1) return fprintf(stderr, "icu-probe: ä !< b\n"), 1;
    return 0;
}

static int zone_name(void) {
    void* (*open)(const UChar*, int32_t, const char*, int, UErrorCode*) = function("ucal_open");
    int32_t (*name)(void*, int, const char*, UChar*, int32_t, UErrorCode*) =
        function("ucal_getTimeZoneDisplayName");
    if (!open || !name) return 1;
    const char* zone = "Europe/Berlin";
    UChar id[32];
    // The loop runs to <= strlen so the terminating zero is copied too; open is given length -1
    // and relies on it. Widening by cast is enough because the zone ID is ASCII.
    for (size_t i = 0; i <= strlen(zone); i++) id[i] = (UChar)zone[i];
    UErrorCode status = 0;
    void* calendar = open(id, -1, "de", 0, &status);
    if (failed("ucal_open(Europe/Berlin)", status)) return 1;
    UChar text[128];
    int32_t length = name(calendar, 0, "de", text, 128, &status);
    if (failed("ucal_getTimeZoneDisplayName", status)) return 1;
    const char* expected = "Mitteleurop";  // "Mitteleuropäische Normalzeit"
    // Compares just the ASCII prefix, ahead of the ä. The length test comes first so that units
    // the call did not write are never read; a fallback such as "GMT+1" fails at the first letter.
    for (size_t i = 0; i < strlen(expected); i++)
        if (length <= (int32_t)i || text[i] != (UChar)expected[i])
            return fprintf(stderr, "icu-probe: no German name for Europe/Berlin\n"), 1;
    return 0;
}

static int codec(void) {
    void* (*open)(const char*, UErrorCode*) = function("ucnv_open");
    int32_t (*to_uchars)(void*, UChar*, int32_t, const char*, int32_t, UErrorCode*) =
        function("ucnv_toUChars");
    if (!open || !to_uchars) return 1;
    UErrorCode status = 0;
    void* windows = open("windows-1252", &status);
    if (failed("ucnv_open(windows-1252)", status)) return 1;
    UChar euro[4];
    to_uchars(windows, euro, 4, "\x80", 1, &status);
    // Byte 0x80 tells windows-1252 from Latin-1, where it would become U+0080 instead of U+20AC.
    if (failed("ucnv_toUChars", status) || euro[0] != 0x20AC)
        return fprintf(stderr, "icu-probe: windows-1252 0x80 is not the euro sign\n"), 1;
    return 0;
}

static int upper_case(void) {
    int32_t (*upper)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*) =
        function("u_strToUpper");
    if (!upper) return 1;
    const UChar sharp_s[] = {0xDF};
    UChar out[4];
    UErrorCode status = 0;
    int32_t length = upper(out, 4, sharp_s, 1, "de", &status);
    // One input unit must grow to two, which a one-to-one case mapping cannot produce.
    if (failed("u_strToUpper", status) || length != 2 || out[0] != 'S' || out[1] != 'S')
        return fprintf(stderr, "icu-probe: ß does not upper-case to SS\n"), 1;
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 3) return fprintf(stderr, "usage: icu-probe LIB_DIR VERSION\n"), 2;
    char path[4096];
    snprintf(path, sizeof path, "%s/libicui18n.so.%s", argv[1], argv[2]);
    snprintf(suffix, sizeof suffix, "%s", argv[2]);
    icu = dlopen(path, RTLD_NOW);
    if (!icu) return fprintf(stderr, "icu-probe: %s\n", dlerror()), 1;
    // Adding the results, rather than joining them with ||, makes every check run, so one call
    // reports all the gaps.
    int failures = collation() + zone_name() + codec() + upper_case();
    if (!failures) printf("ICU answers what Qt asks: collation, zone names, codecs, casing\n");
    return failures ? 1 : 0;
}
