using System;
using System.IO;
using System.Reflection;
using System.Runtime.InteropServices;

namespace Velquin {
    /// <summary>Where the native library is found.</summary>
    /// <remarks>
    /// The P/Invoke name is "velquin". Windows loads velquin.dll beside the application or
    /// on PATH by itself. Outside Windows the runtime package holds only the soname
    /// libvelquin.so.1: Mono maps the name through Velquin.Net.dll.config; .NET Core 3.0 and
    /// later (NativeLibrary, which .NET Standard 2.0 lacks and so is reached by reflection)
    /// get a resolver that loads libvelquin.so.1 the way a DllImport would, beside the
    /// assembly, in the package's runtimes/RID/native folder, then on the loader's path.
    /// </remarks>
    internal static class LibraryLoader {
        private const string Soname = "libvelquin.so.1";
        private static readonly object Gate = new object();
        private static bool installed;

        internal static void Ensure() {
            lock (Gate) {
                if (installed) return;
                installed = true;
                if (Path.DirectorySeparatorChar == '\\') return;  // Windows: velquin.dll
                Type nativeLibrary = typeof(Marshal).Assembly.GetType(
                    "System.Runtime.InteropServices.NativeLibrary");
                Type resolverType = typeof(Marshal).Assembly.GetType(
                    "System.Runtime.InteropServices.DllImportResolver");
                if (nativeLibrary == null || resolverType == null) return;  // Mono: dllmap
                MethodInfo set = nativeLibrary.GetMethod("SetDllImportResolver",
                                                         new[] { typeof(Assembly), resolverType });
                tryLoad =
                    nativeLibrary.GetMethod("TryLoad", new[] { typeof(string), typeof(Assembly),
                                                               typeof(DllImportSearchPath?),
                                                               typeof(IntPtr).MakeByRefType() });
                if (set == null || tryLoad == null) return;
                Delegate resolver = Delegate.CreateDelegate(
                    resolverType,
                    typeof(LibraryLoader)
                        .GetMethod("Resolve", BindingFlags.NonPublic | BindingFlags.Static));
                try {
                    set.Invoke(null, new object[] { typeof(LibraryLoader).Assembly, resolver });
                } catch (TargetInvocationException) {
                    // The application set its own resolver for this assembly first: it decides.
                }
            }
        }

        private static MethodInfo tryLoad;

        /// <summary>The first call into the library, with what to do when it is not
        /// found.</summary>
        internal static T First<T>(Func<T> call) {
            Ensure();
            try {
                return call();
            } catch (DllNotFoundException e) {
                throw new DllNotFoundException(
                    "the Velquin library (" + Soname + ", velquin.dll on Windows) is neither " +
                        "beside Velquin.Net.dll nor on the loader's path (LD_LIBRARY_PATH, " +
                        "ld.so.cache; PATH on Windows): " + e.Message,
                    e);
            }
        }

        private static IntPtr Resolve(string name, Assembly assembly, DllImportSearchPath? path) {
            if (name != Native.Lib) return IntPtr.Zero;
            var args = new object[] { Soname, assembly, path, IntPtr.Zero };
            if ((bool)tryLoad.Invoke(null, args)) return (IntPtr)args[3];
            return IntPtr.Zero;  // the runtime goes on with its own search (libvelquin.so)
        }
    }
}
