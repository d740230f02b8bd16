// The C API of libvelquin (include/velquin/velquin_c.h) as P/Invoke declarations.
//
// Strings go in as NUL-terminated UTF-8 byte arrays and come out as pointers copied at once
// (Utf8.In / Utf8.Out): the marshaller's own UTF-8 support (LPUTF8Str, PtrToStringUTF8) is
// not part of .NET Standard 2.0, and a returned string is the library's, never to be freed.
using System;
using System.Runtime.InteropServices;

namespace Velquin {
    /// <summary>One velquin_client; freed once no call uses it any more.</summary>
    internal sealed class ClientHandle : SafeHandle {
        private ClientHandle() : base(IntPtr.Zero, true) {}

        public override bool IsInvalid {
            get { return handle == IntPtr.Zero; }
        }

        // A call that holds the handle (velquin_process) keeps it alive: the marshaller adds a
        // reference for the call, so velquin_client_free never runs during a transaction.
        protected override bool ReleaseHandle() {
            Native.velquin_client_free(handle);
            return true;
        }
    }

    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    internal delegate void EventCallback(IntPtr user, IntPtr eventJson);

    internal static class Native {
        // "velquin": velquin.dll on Windows (the assembly is Velquin.Net.dll, so the two
        // never share a name in one folder); on Linux the runtime package has only the
        // soname libvelquin.so.1, which Mono reaches through Velquin.Net.dll.config (dllmap)
        // and .NET through the resolver of LibraryLoader.
        internal const string Lib = "velquin";

        internal const int E_ARGUMENT = -1;
        internal const int E_NAME = -2;
        internal const int E_VALUE = -3;
        internal const int E_STATE = -4;
        internal const int E_FAILED = -5;
        internal const int E_BUSY = -6;

        [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
        internal static extern ClientHandle velquin_client_new();
        [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void velquin_client_free(IntPtr c);

        [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int velquin_set_comm(ClientHandle c, byte[] key, byte[] value);
        [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int velquin_set_log(ClientHandle c, byte[] key, byte[] value);
        [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int velquin_save_log(ClientHandle c);

        [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int velquin_begin(ClientHandle c, byte[] family);
        [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int velquin_set(ClientHandle c, byte[] property, byte[] value);
        [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int velquin_is_amount(byte[] property);

        [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int velquin_process(ClientHandle c);
        [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IntPtr velquin_result_msg(ClientHandle c);
        [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IntPtr velquin_result_outcome(ClientHandle c);
        [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IntPtr velquin_result_detail(ClientHandle c);
        [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IntPtr velquin_result_ecr_refnum(ClientHandle c);
        [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IntPtr velquin_response_json(ClientHandle c);
        [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IntPtr velquin_response_json_clear(ClientHandle c);

        [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void velquin_cancel(ClientHandle c);
        [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int velquin_reported_status(ClientHandle c);
        [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void velquin_set_event_callback(ClientHandle c, EventCallback cb,
                                                               IntPtr user);

        [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IntPtr velquin_pending_json(ClientHandle c);
        [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IntPtr velquin_unacknowledged_json(ClientHandle c);
        [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IntPtr velquin_recover_json(ClientHandle c, byte[] which);
        [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int velquin_acknowledge(ClientHandle c, byte[] which);

        [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IntPtr velquin_last_error(ClientHandle c);
        [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IntPtr velquin_version();
    }
}
