using System;

namespace Velquin {
    internal static class Names {
        /// <summary>The member of T named exactly so; `fallback` for any other text (Enum.TryParse
        /// alone would take "7" as an undefined member).</summary>
        internal static T Parse<T>(string name, T fallback)
            where T : struct {
            T value;
            if (name != null && Enum.TryParse(name, false, out value) &&
                Enum.IsDefined(typeof(T), value) && value.ToString() == name)
                return value;
            return fallback;
        }
    }
}
