using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;

namespace Velquin {
    /// <summary>A reader of the JSON the C API gives (responses, events, journal lists):
    /// objects as Dictionary&lt;string, object&gt;, arrays as List&lt;object&gt;, strings,
    /// whole numbers as long, other numbers as double, true, false, null.</summary>
    /// <remarks>Our own, so that the package needs nothing beyond .NET Standard 2.0 (the
    /// framework's JSON serializers differ between .NET Framework, .NET and Mono).</remarks>
    internal sealed class Json {
        private readonly string text;
        private int at;

        private Json(string text) { this.text = text; }

        internal static object Parse(string text) {
            var reader = new Json(text);
            object value = reader.Value();
            reader.Space();
            if (reader.at != text.Length) throw reader.Fault("text after the value");
            return value;
        }

        internal static Dictionary<string, object> ParseObject(string text) {
            var value = Parse(text) as Dictionary<string, object>;
            if (value == null)
                throw new FormatException("JSON from the library is no object: " + text);
            return value;
        }

        internal static List<object> ParseArray(string text) {
            var value = Parse(text) as List<object>;
            if (value == null)
                throw new FormatException("JSON from the library is no array: " + text);
            return value;
        }

        private FormatException Fault(string what) {
            return new FormatException("JSON from the library: " + what + " at " + at);
        }

        private void Space() {
            while (at < text.Length &&
                   (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
                ++at;
        }

        private char Next() {
            Space();
            if (at >= text.Length) throw Fault("unexpected end");
            return text[at];
        }

        private void Expect(char c) {
            if (Next() != c) throw Fault("'" + c + "' expected");
            ++at;
        }

        private object Value() {
            char c = Next();
            if (c == '{') return Object();
            if (c == '[') return Array();
            if (c == '"') return String();
            if (c == '-' || (c >= '0' && c <= '9')) return Number();
            if (Word("true")) return true;
            if (Word("false")) return false;
            if (Word("null")) return null;
            throw Fault("a value expected");
        }

        private bool Word(string word) {
            if (string.CompareOrdinal(text, at, word, 0, word.Length) != 0) return false;
            at += word.Length;
            return true;
        }

        private Dictionary<string, object> Object() {
            var members = new Dictionary<string, object>(StringComparer.Ordinal);
            Expect('{');
            if (Next() == '}') {
                ++at;
                return members;
            }
            while (true) {
                if (Next() != '"') throw Fault("a member name expected");
                string name = String();
                Expect(':');
                members[name] = Value();
                if (Next() == ',') {
                    ++at;
                    continue;
                }
                Expect('}');
                return members;
            }
        }

        private List<object> Array() {
            var items = new List<object>();
            Expect('[');
            if (Next() == ']') {
                ++at;
                return items;
            }
            while (true) {
                items.Add(Value());
                if (Next() == ',') {
                    ++at;
                    continue;
                }
                Expect(']');
                return items;
            }
        }

        private string String() {
            ++at;  // the opening quote
            var s = new StringBuilder();
            while (true) {
                if (at >= text.Length) throw Fault("unterminated string");
                char c = text[at++];
                if (c == '"') return s.ToString();
                if (c != '\\') {
                    s.Append(c);
                    continue;
                }
                if (at >= text.Length) throw Fault("unterminated escape");
                char e = text[at++];
                switch (e) {
                    case '"':
                        s.Append('"');
                        break;
                    case '\\':
                        s.Append('\\');
                        break;
                    case '/':
                        s.Append('/');
                        break;
                    case 'b':
                        s.Append('\b');
                        break;
                    case 'f':
                        s.Append('\f');
                        break;
                    case 'n':
                        s.Append('\n');
                        break;
                    case 'r':
                        s.Append('\r');
                        break;
                    case 't':
                        s.Append('\t');
                        break;
                    case 'u':
                        int code;
                        if (at + 4 > text.Length ||
                            !int.TryParse(text.Substring(at, 4), NumberStyles.AllowHexSpecifier,
                                          CultureInfo.InvariantCulture, out code))
                            throw Fault("bad \\u escape");
                        s.Append((char)code);  // surrogate pairs come as two escapes
                        at += 4;
                        break;
                    default:
                        throw Fault("bad escape");
                }
            }
        }

        private object Number() {
            int start = at;
            if (text[at] == '-') ++at;
            bool whole = true;
            while (at < text.Length) {
                char c = text[at];
                if (c >= '0' && c <= '9') {
                } else if (c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')
                    whole = false;
                else
                    break;
                ++at;
            }
            string number = text.Substring(start, at - start);
            long l;
            if (whole && long.TryParse(number, NumberStyles.AllowLeadingSign,
                                       CultureInfo.InvariantCulture, out l))
                return l;
            double d;
            if (double.TryParse(number, NumberStyles.Float, CultureInfo.InvariantCulture, out d))
                return d;
            throw Fault("bad number");
        }
    }
}
