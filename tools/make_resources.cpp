// Build-time generator of the embedded resource table.
//
//   vorn_make_resources <namespace> <output folder> [--crlf <file name>]... <file>...
//
// Writes <namespace>.h and <namespace>.cpp into the output folder: one byte array per file (its
// exact bytes plus a terminating zero byte that is not counted; a file named after --crlf has
// each LF line end turned into CR LF, as Windows builds carry such texts), a named pointer and a byte count
// per resource, the list of resource names in byte-wise ascending order, the list of the files'
// own names in the same order, and two lookups by resource name. A resource name is the file
// name with every character other than a letter, a digit or "_" turned into "_".
//
// Plain C++ without the framework, so it can run before anything else is built.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

struct Resource
{
    std::string name;     // identifier, e.g. "factory_csv"
    std::string fileName; // e.g. "factory.csv"
    std::vector<unsigned char> bytes;
};

std::string fileNameOf (const std::string& path)
{
    const auto slash = path.find_last_of ("/\\");
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

std::string resourceNameOf (const std::string& fileName)
{
    std::string name;

    for (const char c : fileName)
    {
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        name += letterOrDigit ? c : '_';
    }

    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        name.insert (0, "_");

    return name;
}

// The lookup's hash: h = 31 h + b over the name's bytes, each byte taken as a signed 8-bit value,
// wrapping modulo 2^32. Must match getNamedResource below.
uint32_t hashOf (const std::string& name)
{
    uint32_t h = 0;

    for (const char c : name)
        h = 31u * h + (uint32_t) (int32_t) (signed char) c;

    return h;
}

bool readFile (const std::string& path, std::vector<unsigned char>& bytes)
{
    std::ifstream in (path, std::ios::binary);

    if (! in)
        return false;

    bytes.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
    return ! in.bad();
}

// Every LF that does not already follow a CR becomes CR LF; nothing else changes.
std::vector<unsigned char> withCrLfLineEnds (const std::vector<unsigned char>& bytes)
{
    std::vector<unsigned char> out;
    out.reserve (bytes.size() + bytes.size() / 16);

    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            out.push_back ('\r');

        out.push_back (bytes[i]);
    }

    return out;
}

// Writes the file only when its content differs, so an unchanged table is not recompiled.
bool writeFile (const std::string& path, const std::string& content)
{
    {
        std::ifstream in (path, std::ios::binary);

        if (in)
        {
            const std::string old ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

            if (old == content)
                return true;
        }
    }

    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out << content;
    return static_cast<bool> (out);
}

std::string headerText (const std::string& ns, const std::vector<Resource>& resources)
{
    std::ostringstream s;
    s << "// Generated at build time from the files of assets/; do not edit.\n\n"
      << "#pragma once\n\n"
      << "namespace " << ns << "\n{\n";

    for (const auto& r : resources)
        s << "    extern const char* " << r.name << ";\n"
          << "    const int " << r.name << "Size = " << r.bytes.size() << ";\n\n";

    s << "    // Number of entries in namedResourceList and originalFilenames.\n"
      << "    const int namedResourceListSize = " << resources.size() << ";\n\n"
      << "    // The resource names, in byte-wise ascending order.\n"
      << "    extern const char* namedResourceList[];\n\n"
      << "    // The files' own names, in the order of namedResourceList.\n"
      << "    extern const char* originalFilenames[];\n\n"
      << "    // The bytes of the named resource, with their count stored in dataSizeInBytes; null and 0\n"
      << "    // for a name that is no resource name, an empty name or a null pointer.\n"
      << "    const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes);\n\n"
      << "    // The file name of the named resource, or null for a name that is not in namedResourceList.\n"
      << "    const char* getNamedResourceOriginalFilename (const char* resourceNameUTF8);\n"
      << "}\n";
    return s.str();
}

std::string sourceText (const std::string& ns, const std::vector<Resource>& resources)
{
    std::ostringstream s;
    s << "// Generated at build time from the files of assets/; do not edit.\n\n"
      << "#include \"" << ns << ".h\"\n\n"
      << "#include <cstdint>\n"
      << "#include <cstring>\n\n"
      << "namespace " << ns << "\n{\n\n";

    for (size_t i = 0; i < resources.size(); ++i)
    {
        const auto& r = resources[i];
        s << "// " << r.fileName << "\n"
          << "static const unsigned char resourceData" << i << "[] = {";

        // The file's bytes, then the terminating zero byte that the count leaves out.
        for (size_t k = 0; k <= r.bytes.size(); ++k)
        {
            if (k % 24 == 0)
                s << "\n    ";

            s << (k < r.bytes.size() ? (unsigned) r.bytes[k] : 0u) << (k < r.bytes.size() ? "," : "");
        }

        s << "\n};\n"
          << "const char* " << r.name << " = (const char*) resourceData" << i << ";\n\n";
    }

    s << "const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes)\n{\n"
      << "    uint32_t hash = 0;\n\n"
      << "    if (resourceNameUTF8 != nullptr)\n"
      << "        for (const char* c = resourceNameUTF8; *c != 0; ++c)\n"
      << "            hash = 31u * hash + (uint32_t) (int32_t) (signed char) *c;\n\n"
      << "    switch (hash)\n"
      << "    {\n";

    for (const auto& r : resources)
    {
        char hex[16];
        std::snprintf (hex, sizeof (hex), "0x%08x", (unsigned) hashOf (r.name));
        s << "        case " << hex << "u: dataSizeInBytes = " << r.name << "Size; return " << r.name << ";\n";
    }

    s << "        default: break;\n"
      << "    }\n\n"
      << "    dataSizeInBytes = 0;\n"
      << "    return nullptr;\n"
      << "}\n\n";

    const auto list = [&s, &resources] (const char* listName, bool fileNames)
    {
        s << "const char* " << listName << "[] = {\n";

        for (const auto& r : resources)
            s << "    \"" << (fileNames ? r.fileName : r.name) << "\",\n";

        if (resources.empty())
            s << "    nullptr\n";

        s << "};\n\n";
    };

    list ("namedResourceList", false);
    list ("originalFilenames", true);

    s << "const char* getNamedResourceOriginalFilename (const char* resourceNameUTF8)\n{\n"
      << "    if (resourceNameUTF8 == nullptr)\n"
      << "        return nullptr;\n\n"
      << "    for (int i = 0; i < namedResourceListSize; ++i)\n"
      << "        if (std::strcmp (namedResourceList[i], resourceNameUTF8) == 0)\n"
      << "            return originalFilenames[i];\n\n"
      << "    return nullptr;\n"
      << "}\n\n"
      << "} // namespace " << ns << "\n";
    return s.str();
}

} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s <namespace> <output folder> [--crlf <file name>]... <file>...\n", argv[0]);
        return 2;
    }

    const std::string ns = argv[1];
    const std::string outputFolder = argv[2];
    std::set<std::string> crlfFileNames;
    std::vector<Resource> resources;

    for (int i = 3; i < argc; ++i)
    {
        if (std::string (argv[i]) == "--crlf")
        {
            if (i + 1 == argc)
            {
                std::fprintf (stderr, "--crlf needs a file name\n");
                return 2;
            }

            crlfFileNames.insert (argv[++i]);
            continue;
        }

        Resource r;
        r.fileName = fileNameOf (argv[i]);
        r.name = resourceNameOf (r.fileName);

        if (! readFile (argv[i], r.bytes))
        {
            std::fprintf (stderr, "cannot read %s\n", argv[i]);
            return 1;
        }

        if (crlfFileNames.erase (r.fileName) > 0)
            r.bytes = withCrLfLineEnds (r.bytes);

        resources.push_back (std::move (r));
    }

    // A name after --crlf that matches no file is a mistake in the build, not a no-op.
    if (!crlfFileNames.empty())
    {
        std::fprintf (stderr, "--crlf names no file given: %s\n", crlfFileNames.begin()->c_str());
        return 1;
    }

    // std::string compares as unsigned bytes, which is the byte-wise order of the name list.
    std::sort (resources.begin(), resources.end(), [] (const Resource& a, const Resource& b) { return a.name < b.name; });

    // Lookups go by hash alone, so two resources sharing a name or a hash could not both be found.
    std::set<std::string> names;
    std::set<uint32_t> hashes;

    for (const auto& r : resources)
    {
        if (! names.insert (r.name).second || ! hashes.insert (hashOf (r.name)).second)
        {
            std::fprintf (stderr, "resource name or hash of %s is not unique\n", r.fileName.c_str());
            return 1;
        }
    }

    if (! writeFile (outputFolder + "/" + ns + ".h", headerText (ns, resources))
        || ! writeFile (outputFolder + "/" + ns + ".cpp", sourceText (ns, resources)))
    {
        std::fprintf (stderr, "cannot write into %s\n", outputFolder.c_str());
        return 1;
    }

    return 0;
}
