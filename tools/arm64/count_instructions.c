/* A plug-in for qemu-user that counts the guest instructions a program executes, over all its
   threads, and writes the total to qemu's log when the program ends ("instructions N"). Each
   translated block adds its length when it runs. With the argument from=<function>, counting starts
   when that function (a C name in the program's symbol table) is first entered, so that the
   program's start, whose count varies with how its threads meet, is left out. Built by
   tools/arm64/count-instructions.sh against the plug-in interface header of Debian's qemu sources,
   since Debian ships qemu's plug-in support but neither its example plug-ins nor that header. */

#include <qemu-plugin.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

QEMU_PLUGIN_EXPORT int qemu_plugin_version = QEMU_PLUGIN_VERSION;

static uint64_t executed;
static int counting = 1;
static char* start_function;

static void on_block (unsigned int vcpu, void* length)
{
    (void) vcpu;
    if (__atomic_load_n (&counting, __ATOMIC_RELAXED))
        __atomic_fetch_add (&executed, (uint64_t) (uintptr_t) length, __ATOMIC_RELAXED);
}

static void on_start (unsigned int vcpu, void* unused)
{
    (void) vcpu;
    (void) unused;
    __atomic_store_n (&counting, 1, __ATOMIC_RELAXED);
}

static void on_translation (qemu_plugin_id_t id, struct qemu_plugin_tb* block)
{
    (void) id;
    const size_t length = qemu_plugin_tb_n_insns (block);
    qemu_plugin_register_vcpu_tb_exec_cb (block, on_block, QEMU_PLUGIN_CB_NO_REGS, (void*) (uintptr_t) length);
    if (start_function == NULL)
        return;
    for (size_t i = 0; i < length; ++i)
    {
        struct qemu_plugin_insn* insn = qemu_plugin_tb_get_insn (block, i);
        const char* symbol = qemu_plugin_insn_symbol (insn);
        if (symbol != NULL && strcmp (symbol, start_function) == 0)
            qemu_plugin_register_vcpu_insn_exec_cb (insn, on_start, QEMU_PLUGIN_CB_NO_REGS, NULL);
    }
}

static void on_end (qemu_plugin_id_t id, void* unused)
{
    (void) id;
    (void) unused;
    char line[80];
    if (__atomic_load_n (&counting, __ATOMIC_RELAXED))
        snprintf (line, sizeof line, "instructions %llu\n",
                  (unsigned long long) __atomic_load_n (&executed, __ATOMIC_RELAXED));
    else
        snprintf (line, sizeof line, "the start function was never entered\n");
    qemu_plugin_outs (line);
}

QEMU_PLUGIN_EXPORT int qemu_plugin_install (qemu_plugin_id_t id, const qemu_info_t* info, int argc, char** argv)
{
    (void) info;
    for (int i = 0; i < argc; ++i)
    {
        if (strncmp (argv[i], "from=", 5) != 0 || argv[i][5] == '\0')
        {
            fprintf (stderr, "count_instructions: unknown argument %s (from=<function>)\n", argv[i]);
            return -1;
        }
        free (start_function);
        start_function = strdup (argv[i] + 5);
        counting = 0;
    }
    qemu_plugin_register_vcpu_tb_trans_cb (id, on_translation);
    qemu_plugin_register_atexit_cb (id, on_end, NULL);
    return 0;
}
