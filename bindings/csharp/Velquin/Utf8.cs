using System;
using System.Runtime.InteropServices;
using System.Text;

namespace Velquin {
    /// <summary>Strings across the C API: UTF-8, NUL-terminated.</summary>
    internal static class Utf8 {
        /// <summary>The text as the C API takes it. A NUL inside would end the C string there
        /// and drop the rest unseen, so it is refused.</summary>
        internal static byte[] In(string text, string what) {
            if (text == null) throw new ArgumentNullException(what);
            if (text.IndexOf('\0') >= 0)
                throw new ArgumentException(what + " holds a NUL character", what);
            int length = Encoding.UTF8.GetByteCount(text);
            var bytes = new byte[length + 1];
            Encoding.UTF8.GetBytes(text, 0, text.Length, bytes, 0);
            return bytes;
        }

        /// <summary>A copy of a string the library returned; null for NULL.</summary>
        internal static string Out(IntPtr p) {
            if (p == IntPtr.Zero) return null;
            int length = 0;
            while (Marshal.ReadByte(p, length) != 0) ++length;
            var bytes = new byte[length];
            Marshal.Copy(p, bytes, 0, length);
            return Encoding.UTF8.GetString(bytes);
        }
    }
}
