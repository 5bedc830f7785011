// Reads an .xlsx back with an independent reader: Python's zipfile and
// ElementTree run by /usr/bin/python3 (not our code, not the writer's
// library). The archive's CRCs are checked and every part parsed; each
// worksheet's cells come back with their kind ("s" text, "n" number), value
// and number format. When /usr/bin/python3 is missing, Ran is false and the
// caller skips.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace korvalin::test {

// One cell as the script reports it: an entry for each c element of each worksheet, in sheet
// order. Shared, inline and "str" cells all come back as "s", a cell without a t attribute as "n",
// and any other t value passes through unchanged.
struct TXlsxReadCell {
    std::string Sheet;
    std::string Ref;     // "A1"
    std::string Kind;    // "s" text, "n" number, "b" boolean, "e" error
    // A number is Python's repr of the float, so a stored 2 reads "2.0".
    std::string Value;   // the text, or the number as Python's repr of the float
    // "General" when the cell has no style or its style index is beyond the cellXfs list; "?" when
    // the style names a format id that neither the built-in table (0, 1, 2) nor numFmts defines.
    std::string Format;  // number format code ("General" when none)
};

// Ran says only that the command could be started, not how it ended; Ok is set only by the
// script's OK line.
struct TXlsxReadBack {
    bool Ran = false;         // python3 was there and ran
    bool Ok = false;          // the file is a sound workbook
    std::string Error;        // the reader's complaint when not Ok
    std::vector<std::string> Sheets;
    std::vector<TXlsxReadCell> Cells;

    // First match by linear scan, or nullptr; the pointer is invalidated if Cells grows.
    const TXlsxReadCell* Find(const std::string& sheet, const std::string& ref) const {
        for (const auto& c : Cells)
            if (c.Sheet == sheet && c.Ref == ref) return &c;
        return nullptr;
    }
    std::size_t CountIn(const std::string& sheet) const {
        std::size_t n = 0;
        for (const auto& c : Cells) n += c.Sheet == sheet;
        return n;
    }
};

namespace xlsx_reader_detail {

// Every text field is hex-encoded, and an empty one becomes "-", so each output line splits on
// spaces into a fixed count of words even when names or values hold spaces or newlines. The script
// prints either OK followed by S and C lines, or a single ERROR line.
inline constexpr const char* kScript = R"PY(
import sys, zipfile, binascii
import xml.etree.ElementTree as ET
NS = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main',
      'r': 'http://schemas.openxmlformats.org/officeDocument/2006/relationships',
      'p': 'http://schemas.openxmlformats.org/package/2006/relationships'}
def hx(s): return binascii.hexlify(s.encode('utf-8')).decode('ascii') or '-'
try:
    z = zipfile.ZipFile(sys.argv[1])
    bad = z.testzip()
    if bad: raise Exception('bad CRC in ' + bad)
    names = set(z.namelist())
    for n in names:
        if n.endswith('.xml') or n.endswith('.rels'): ET.fromstring(z.read(n))
    if '[Content_Types].xml' not in names: raise Exception('no content types')
    shared = []
    if 'xl/sharedStrings.xml' in names:
        for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall('m:si', NS):
            shared.append(''.join(t.text or '' for t in si.iter('{%s}t' % NS['m'])))
    formats = {0: 'General', 2: '0.00', 1: '0'}
    xfs = []
    if 'xl/styles.xml' in names:
        st = ET.fromstring(z.read('xl/styles.xml'))
        for f in st.findall('m:numFmts/m:numFmt', NS):
            formats[int(f.get('numFmtId'))] = f.get('formatCode')
        for xf in st.findall('m:cellXfs/m:xf', NS):
            xfs.append(int(xf.get('numFmtId', '0')))
    rels = {}
    for rel in ET.fromstring(z.read('xl/_rels/workbook.xml.rels')).findall('p:Relationship', NS):
        rels[rel.get('Id')] = rel.get('Target')
    out = []
    for sh in ET.fromstring(z.read('xl/workbook.xml')).findall('m:sheets/m:sheet', NS):
        name = sh.get('name')
        out.append('S ' + hx(name))
        target = rels[sh.get('{%s}id' % NS['r'])]
        part = target.lstrip('/') if target.startswith('/') else 'xl/' + target
        for c in ET.fromstring(z.read(part)).iter('{%s}c' % NS['m']):
            t = c.get('t', 'n')
            v = c.find('m:v', NS)
            if t == 's': kind, value = 's', shared[int(v.text)]
            elif t == 'inlineStr': kind, value = 's', ''.join(x.text or '' for x in c.iter('{%s}t' % NS['m']))
            elif t == 'str': kind, value = 's', v.text or ''
            elif t == 'n': kind, value = 'n', repr(float(v.text))
            else: kind, value = t, v.text or ''
            fmt = 'General'
            if c.get('s') is not None and int(c.get('s')) < len(xfs): fmt = formats.get(xfs[int(c.get('s'))], '?')
            out.append('C ' + ' '.join([hx(name), c.get('r'), kind, hx(value), hx(fmt)]))
    print('OK')
    print('\n'.join(out))
except Exception as e:
    print('ERROR ' + hx(str(e)))
)PY";

// Turns each pair of hex digits back into a byte, e.g. "4142" gives "AB"; a trailing odd digit is
// dropped.
inline std::string Unhex(const std::string& h) {
    if (h == "-") return {};
    std::string s;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) s += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return s;
}

// Wraps the path in single quotes for the shell; an embedded quote closes the string, adds an
// escaped quote and reopens it, so a'b becomes 'a'\''b'.
inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace xlsx_reader_detail

inline TXlsxReadBack ReadXlsxBack(const std::string& path) {
    using namespace xlsx_reader_detail;
    TXlsxReadBack back;
    const char* python = "/usr/bin/python3";
    if (access(python, X_OK) != 0) return back;
    // mkstemp creates the file and fills in the X's; the name needs no quoting because only its
    // last six characters vary.
    char scriptPath[] = "/tmp/korvalin-xlsx-reader-XXXXXX";
    const int fd = mkstemp(scriptPath);
    if (fd < 0) return back;
    close(fd);
    {
        std::ofstream script(scriptPath);
        script << kScript;
    }
    // Standard error is merged into the output, so a Python failure outside the script's try block
    // arrives as untagged lines.
    const std::string command = std::string(python) + " " + scriptPath + " " + Quote(path) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    if (pipe) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        pclose(pipe);
    }
    std::remove(scriptPath);
    // A nonzero exit status still counts as ran; the parsed lines decide Ok.
    back.Ran = pipe != nullptr;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        if (tag == "OK") {
            back.Ok = true;
        } else if (tag == "ERROR") {
            std::string e;
            words >> e;
            back.Error = Unhex(e);
        } else if (tag == "S") {
            std::string name;
            words >> name;
            back.Sheets.push_back(Unhex(name));
        } else if (tag == "C") {
            std::string sheet, ref, kind, value, format;
            // The cell reference and kind are sent unencoded, since neither can hold a space.
            words >> sheet >> ref >> kind >> value >> format;
            back.Cells.push_back({Unhex(sheet), ref, kind, Unhex(value), Unhex(format)});
        } else if (!line.empty()) {
            // Untagged lines, such as a traceback, are kept verbatim in Error, appended after any
            // decoded ERROR text.
            back.Error += line + "\n";
        }
    }
    return back;
}

}  // namespace korvalin::test
