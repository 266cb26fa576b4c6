/* A small ALSA control plugin for the mixer tests: a sound card that has no
 * hardware behind it. Its controls come from the configuration that names
 * it, and their values live in a state file, so every process that opens the
 * card (the test, the mixer under test, amixer) sees the same card:
 *
 *   ctl_type.dunsofake { lib "/path/to/libalsa_fakemix.so" }
 *   ctl.cardA {
 *     type dunsofake
 *     name "Fake Audio Input"             card name
 *     state "/tmp/cardA.state"            values, one line per control
 *     source [ "Mic" "Line" "Stereo Mix" ] items of "Capture Source" (optional)
 *     switches [ "Mic" "Line" ]           "<name> Capture Switch", two channels
 *     volumes [ "Master" "PCM" ]          "<name> Playback Volume", 0..31, two channels
 *     capvolumes [ "Mic" ]                "<name> Capture Volume", 0..31, two channels
 *   }
 */
#include <alsa/asoundlib.h>
#include <alsa/control_external.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Presents a made-up sound card through ALSA's external control interface. The open function at
   the end turns the configuration into an array of controls and registers the callbacks; a
   control's index in that array is the key the callbacks work with. Reading a value first reloads
   the state file, and writing one loads, changes and saves it, which is how separate processes
   share the card. No change events are sent, so a process notices another's write only when it
   reads again. */
#define MAX_CTLS 32
#define MAX_ITEMS 16
#define NAME_LEN 64
#define VOLUME_MAX 31

typedef struct {
  char name[NAME_LEN];
  /* With is_enum and is_int both 0 the control is an on/off switch. */
  int is_enum;
  int is_int; /* a volume of 0..VOLUME_MAX */
  unsigned items;
  char item[MAX_ITEMS][NAME_LEN];
  /* 1 for the enumerated control and 2 for the others, so it never exceeds the size of value. */
  unsigned count; /* values */
  long value[2];
} fake_ctl_t;

typedef struct {
  /* Its private_data points back to the enclosing fake_t, so the two share one allocation and one
     lifetime. */
  snd_ctl_ext_t ext;
  char state[4096];
  unsigned n;
  fake_ctl_t ctl[MAX_CTLS];
} fake_t;

/* The file holds bare numbers without names, in control order, so it only fits a card with the
   same controls. With a source and one switch, "1", "0 1" means item 1 chosen, left off, right on.
   A missing file leaves all values as they are; a short one leaves the rest. */
static void load_state(fake_t *f) {
  FILE *fp = fopen(f->state, "r");
  if (!fp) return;
  for (unsigned i = 0; i < f->n; ++i) {
    for (unsigned v = 0; v < f->ctl[i].count; ++v) {
      if (fscanf(fp, "%ld", &f->ctl[i].value[v]) != 1) {
        fclose(fp);
        return;
      }
    }
  }
  fclose(fp);
}

/* Rewrites the whole file, all controls included. Callers therefore run load_state first, or
   values written by another process would be overwritten with old ones. */
static int save_state(fake_t *f) {
  FILE *fp = fopen(f->state, "w");
  if (!fp) return -EIO;
  for (unsigned i = 0; i < f->n; ++i) {
    for (unsigned v = 0; v < f->ctl[i].count; ++v) fprintf(fp, "%ld ", f->ctl[i].value[v]);
    fprintf(fp, "\n");
  }
  /* Buffered output may reach the disk only in fclose, so its result counts as part of the write. */
  return fclose(fp) == 0 ? 0 : -EIO;
}

static fake_t *self(snd_ctl_ext_t *ext) { return (fake_t *)ext->private_data; }

static int elem_count(snd_ctl_ext_t *ext) { return (int)self(ext)->n; }

static int elem_list(snd_ctl_ext_t *ext, unsigned int offset, snd_ctl_elem_id_t *id) {
  fake_t *f = self(ext);
  if (offset >= f->n) return -EINVAL;
  snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
  snd_ctl_elem_id_set_name(id, f->ctl[offset].name);
  return 0;
}

static snd_ctl_ext_key_t find_elem(snd_ctl_ext_t *ext, const snd_ctl_elem_id_t *id) {
  fake_t *f = self(ext);
  unsigned numid = snd_ctl_elem_id_get_numid(id);
  /* Numids count from 1 and keys from 0, so numid 3 gives key 2. A numid of 0 or past the last
     control falls through to the search by name, where the first match wins. */
  if (numid > 0 && numid <= f->n) return numid - 1;
  const char *name = snd_ctl_elem_id_get_name(id);
  for (unsigned i = 0; i < f->n; ++i)
    if (strcmp(f->ctl[i].name, name) == 0) return i;
  return SND_CTL_EXT_KEY_NOT_FOUND;
}

static int get_attribute(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, int *type, unsigned int *acc,
                         unsigned int *count) {
  fake_ctl_t *c = &self(ext)->ctl[key];
  *type = c->is_enum ? SND_CTL_ELEM_TYPE_ENUMERATED
          : c->is_int ? SND_CTL_ELEM_TYPE_INTEGER
                      : SND_CTL_ELEM_TYPE_BOOLEAN;
  *acc = SND_CTL_EXT_ACCESS_READWRITE;
  *count = c->count;
  return 0;
}

static int get_integer_info(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, long *imin, long *imax,
                            long *istep) {
  *imin = 0;
  *imax = self(ext)->ctl[key].is_int ? VOLUME_MAX : 1;
  *istep = 1;
  return 0;
}

static int get_enumerated_info(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, unsigned int *items) {
  *items = self(ext)->ctl[key].items;
  return 0;
}

static int get_enumerated_name(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, unsigned int item, char *name,
                               size_t name_max_len) {
  fake_ctl_t *c = &self(ext)->ctl[key];
  /* item is unsigned, so this one test covers the whole range. */
  if (item >= c->items) return -EINVAL;
  snprintf(name, name_max_len, "%s", c->item[item]);
  return 0;
}

static int read_integer(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, long *value) {
  fake_t *f = self(ext);
  load_state(f);
  for (unsigned v = 0; v < f->ctl[key].count; ++v) value[v] = f->ctl[key].value[v];
  return 0;
}

static int read_enumerated(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, unsigned int *items) {
  fake_t *f = self(ext);
  load_state(f);
  items[0] = (unsigned)f->ctl[key].value[0];
  return 0;
}

static int write_integer(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, long *value) {
  fake_t *f = self(ext);
  load_state(f);
  fake_ctl_t *c = &f->ctl[key];
  for (unsigned v = 0; v < c->count; ++v) {
    /* Returns before save_state, so a refused volume leaves the file as it was. */
    if (c->is_int && (value[v] < 0 || value[v] > VOLUME_MAX)) return -EINVAL;
    /* Any value but 0 switches a channel on and is stored as 1. */
    c->value[v] = c->is_int ? value[v] : value[v] ? 1 : 0;
  }
  int err = save_state(f);
  /* In ALSA's convention 1 reports a changed value. It is returned for every successful write,
     also when the value was the same. */
  return err < 0 ? err : 1;
}

static int write_enumerated(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, unsigned int *items) {
  fake_t *f = self(ext);
  /* The item count comes from the configuration and not from the state file, so it can be checked
     before loading. */
  if (items[0] >= f->ctl[key].items) return -EINVAL;
  load_state(f);
  f->ctl[key].value[0] = items[0];
  int err = save_state(f);
  return err < 0 ? err : 1;
}

static int read_event(snd_ctl_ext_t *ext, snd_ctl_elem_id_t *id, unsigned int *event_mask) {
  (void)ext;
  (void)id;
  (void)event_mask;
  /* Tells ALSA that no event is waiting. */
  return -EAGAIN;
}

/* private_data is the whole fake_t, ext included, so nothing may use ext after this. */
static void close_ctl(snd_ctl_ext_t *ext) { free(ext->private_data); }

static const snd_ctl_ext_callback_t callbacks = {
    .close = close_ctl,
    .elem_count = elem_count,
    .elem_list = elem_list,
    .find_elem = find_elem,
    .get_attribute = get_attribute,
    .get_integer_info = get_integer_info,
    .get_enumerated_info = get_enumerated_info,
    .get_enumerated_name = get_enumerated_name,
    .read_integer = read_integer,
    .read_enumerated = read_enumerated,
    .write_integer = write_integer,
    .write_enumerated = write_enumerated,
    .read_event = read_event,
};

/* as_items: items of "Capture Source"; else controls named "<s><suffix>". */
static int add_strings(snd_config_t *list, fake_t *f, int as_items, const char *suffix, int is_int) {
  snd_config_iterator_t i, next;
  snd_config_for_each(i, next, list) {
    const char *s;
    if (snd_config_get_string(snd_config_iterator_entry(i), &s) < 0) return -EINVAL;
    if (as_items) {
      /* Relies on "Capture Source" being control 0, which the open function ensures by adding it
         before all others. */
      fake_ctl_t *c = &f->ctl[0];
      if (c->items >= MAX_ITEMS) return -EINVAL;
      /* Longer strings are cut to 63 characters and the terminating zero. */
      snprintf(c->item[c->items++], NAME_LEN, "%s", s);
    } else {
      if (f->n >= MAX_CTLS) return -EINVAL;
      fake_ctl_t *c = &f->ctl[f->n++];
      snprintf(c->name, NAME_LEN, "%s%s", s, suffix);
      c->is_int = is_int;
      c->count = 2;
    }
  }
  return 0;
}

SND_CTL_PLUGIN_DEFINE_FUNC(dunsofake) {
  (void)root;
  const char *card = "Fake Card", *state = NULL;
  snd_config_t *source = NULL, *switches = NULL, *volumes = NULL, *capvolumes = NULL;
  snd_config_iterator_t i, next;
  /* This loop only notes the fields. Controls are built after it, so the order of fields in the
     configuration has no effect on the keys. An unknown field refuses the card. */
  snd_config_for_each(i, next, conf) {
    snd_config_t *n = snd_config_iterator_entry(i);
    const char *id;
    if (snd_config_get_id(n, &id) < 0) continue;
    if (strcmp(id, "comment") == 0 || strcmp(id, "type") == 0 || strcmp(id, "hint") == 0) continue;
    if (strcmp(id, "name") == 0) snd_config_get_string(n, &card);
    else if (strcmp(id, "state") == 0) snd_config_get_string(n, &state);
    else if (strcmp(id, "source") == 0) source = n;
    else if (strcmp(id, "switches") == 0) switches = n;
    else if (strcmp(id, "volumes") == 0) volumes = n;
    else if (strcmp(id, "capvolumes") == 0) capvolumes = n;
    else return -EINVAL;
  }
  if (!state) return -EINVAL;

  /* The zeroed memory matters: the counts, type flags and values below are all taken to start at
     0. */
  fake_t *f = calloc(1, sizeof *f);
  if (!f) return -ENOMEM;
  snprintf(f->state, sizeof f->state, "%s", state);
  if (source) {
    fake_ctl_t *c = &f->ctl[f->n++];
    snprintf(c->name, NAME_LEN, "Capture Source");
    c->is_enum = 1;
    c->count = 1;
  }
  int err = 0;
  /* This fixed order sets the keys and the layout of the state file. A source, two switches and
     one volume get keys 0, 1 and 2, and 3. */
  if (source) err = add_strings(source, f, 1, "", 0);
  if (err == 0 && switches) err = add_strings(switches, f, 0, " Capture Switch", 0);
  if (err == 0 && volumes) err = add_strings(volumes, f, 0, " Playback Volume", 1);
  if (err == 0 && capvolumes) err = add_strings(capvolumes, f, 0, " Capture Volume", 1);
  if (err < 0) {
    free(f);
    return err;
  }
  load_state(f);

  f->ext.version = SND_CTL_EXT_VERSION;
  f->ext.card_idx = 0;
  snprintf(f->ext.id, sizeof f->ext.id, "DunsoFake");
  snprintf(f->ext.driver, sizeof f->ext.driver, "dunsofake");
  snprintf(f->ext.name, sizeof f->ext.name, "%s", card);
  snprintf(f->ext.longname, sizeof f->ext.longname, "%s", card);
  snprintf(f->ext.mixername, sizeof f->ext.mixername, "%s", card);
  /* There is no descriptor to wait on, in keeping with read_event. */
  f->ext.poll_fd = -1;
  f->ext.callback = &callbacks;
  /* self() casts this back, so it must be set before any callback can run. */
  f->ext.private_data = f;
  err = snd_ctl_ext_create(&f->ext, name, mode);
  if (err < 0) {
    /* Without a handle there will be no close_ctl call, so the memory is released here; after
       success close_ctl owns that. */
    free(f);
    return err;
  }
  *handlep = f->ext.handle;
  return 0;
}

/* Exports the symbol by which alsa-lib finds the open function in the loaded library. */
SND_CTL_PLUGIN_SYMBOL(dunsofake);
