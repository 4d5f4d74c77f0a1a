-- A community item's hearts_count and downloads_count are counted from its hearts and downloads
-- rows: recounted whenever the item is written (whatever the write asked for) and whenever one of
-- those rows comes or goes. Any signed-in user may write the counts alone (clients write them back
-- after a heart or download); they are recounted all the same. Every statement may run again
-- without effect.

-- Arguments: the hearts table, the downloads table, and their column pointing at the item.
CREATE OR REPLACE FUNCTION quillmoth_private.recount_item() RETURNS trigger
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = '' AS $$
DECLARE
  counted bigint;
BEGIN
  EXECUTE format('SELECT count(*) FROM public.%I WHERE %I = $1', TG_ARGV[0], TG_ARGV[2])
    INTO counted USING NEW.id;
  NEW.hearts_count := counted;
  EXECUTE format('SELECT count(*) FROM public.%I WHERE %I = $1', TG_ARGV[1], TG_ARGV[2])
    INTO counted USING NEW.id;
  NEW.downloads_count := counted;
  RETURN NEW;
END
$$;

-- Arguments: the item table and this table's column pointing at it. Touching the item recounts it.
CREATE OR REPLACE FUNCTION quillmoth_private.touch_counted_item() RETURNS trigger
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = '' AS $$
DECLARE
  item uuid := ((CASE WHEN TG_OP = 'DELETE' THEN to_jsonb(OLD) ELSE to_jsonb(NEW) END)
                ->> TG_ARGV[1])::uuid;
BEGIN
  EXECUTE format('UPDATE public.%I SET id = id WHERE id = $1', TG_ARGV[0]) USING item;
  RETURN NULL;
END
$$;

-- Rules are alternatives, so the rule letting anyone write the counts would also let through what
-- the owner's rule refuses: this trigger takes that back. Another user's write of anything but the
-- counts matches no row, as if hidden; the owner may not give the item away.
CREATE OR REPLACE FUNCTION quillmoth_private.only_counts_for_others() RETURNS trigger
  LANGUAGE plpgsql SET search_path = '' AS $$
BEGIN
  IF current_user <> 'authenticated' THEN
    RETURN NEW;
  END IF;
  IF OLD.user_id IS DISTINCT FROM auth.uid() THEN
    IF (to_jsonb(NEW) - 'hearts_count' - 'downloads_count')
       IS DISTINCT FROM (to_jsonb(OLD) - 'hearts_count' - 'downloads_count') THEN
      RETURN NULL;
    END IF;
  ELSIF NEW.user_id IS DISTINCT FROM auth.uid() THEN
    RAISE EXCEPTION 'new row violates row-level security policy for table "%"', TG_TABLE_NAME
      USING ERRCODE = '42501';
  END IF;
  RETURN NEW;
END
$$;

DO $$
DECLARE
  item text;
BEGIN
  FOREACH item IN ARRAY ARRAY['community_brushes', 'community_fonts'] LOOP
    EXECUTE format('DROP POLICY IF EXISTS %I ON public.%I', item || '_counts', item);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR UPDATE TO authenticated '
                   'USING (auth.uid() IS NOT NULL) WITH CHECK (auth.uid() IS NOT NULL)',
                   item || '_counts', item);
    EXECUTE format('DROP TRIGGER IF EXISTS quillmoth_only_counts ON public.%I', item);
    EXECUTE format('CREATE TRIGGER quillmoth_only_counts BEFORE UPDATE ON public.%I '
                   'FOR EACH ROW EXECUTE FUNCTION quillmoth_private.only_counts_for_others()',
                   item);
  END LOOP;
END
$$;

REVOKE ALL ON FUNCTION quillmoth_private.recount_item(), quillmoth_private.touch_counted_item()
  FROM PUBLIC;

DO $$
DECLARE
  item text[];
  counted text;
BEGIN
  FOREACH item SLICE 1 IN ARRAY ARRAY[['community_brushes', 'community_brush', 'brush_id'],
                                      ['community_fonts', 'community_font', 'font_id']] LOOP
    EXECUTE format('DROP TRIGGER IF EXISTS quillmoth_recount ON public.%I', item[1]);
    EXECUTE format('CREATE TRIGGER quillmoth_recount BEFORE INSERT OR UPDATE ON public.%I '
                   'FOR EACH ROW EXECUTE FUNCTION quillmoth_private.recount_item(%L, %L, %L)',
                   item[1], item[2] || '_hearts', item[2] || '_downloads', item[3]);
    FOREACH counted IN ARRAY ARRAY['_hearts', '_downloads'] LOOP
      EXECUTE format('DROP TRIGGER IF EXISTS quillmoth_count ON public.%I', item[2] || counted);
      EXECUTE format('CREATE TRIGGER quillmoth_count AFTER INSERT OR DELETE ON public.%I '
                     'FOR EACH ROW EXECUTE FUNCTION quillmoth_private.touch_counted_item(%L, %L)',
                     item[2] || counted, item[1], item[3]);
    END LOOP;
  END LOOP;
END
$$;
