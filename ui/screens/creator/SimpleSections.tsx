// The sections made of plain sliders and fields: Stroke path, Color dynamics, Dynamics,
// Properties and About this brush.
import { Switch } from './Slider';
import { GroupTitle, SliderList, SpecSlider } from './SpecSlider';
import {
  BEHAVIOR,
  COLOR_DYNAMICS,
  DYNAMICS,
  PREVIEW_SIZE,
  STROKE_PATH,
  type SliderGroup,
} from './sliderTables';
import type { Creator } from './useCreator';

export function StrokePathSection({ creator }: { creator: Creator }) {
  return <SliderList specs={STROKE_PATH} definition={creator.definition} change={creator.change} />;
}

function Groups({ groups, creator }: { groups: readonly SliderGroup[]; creator: Creator }) {
  return (
    <>
      {groups.map((group) => (
        <div key={group.title} className="space-y-3">
          <GroupTitle>{group.title}</GroupTitle>
          <SliderList
            specs={group.sliders}
            definition={creator.definition}
            change={creator.change}
          />
        </div>
      ))}
    </>
  );
}

export const ColorDynamicsSection = ({ creator }: { creator: Creator }) => (
  <Groups groups={COLOR_DYNAMICS} creator={creator} />
);

export const DynamicsSection = ({ creator }: { creator: Creator }) => (
  <Groups groups={DYNAMICS} creator={creator} />
);

export function PropertiesSection({ creator }: { creator: Creator }) {
  const { definition: d, change } = creator;
  return (
    <>
      <GroupTitle>Brush properties</GroupTitle>
      <Switch
        label="Use stamp preview"
        checked={d.useStampPreview}
        onChange={(on) => change({ useStampPreview: on })}
      />
      <SpecSlider spec={PREVIEW_SIZE} definition={d} change={change} />
      <GroupTitle>Behavior</GroupTitle>
      <SliderList specs={BEHAVIOR} definition={d} change={change} />
    </>
  );
}

const FIELD =
  'mt-1 w-full rounded-lg border border-neutral-300 bg-white px-3 py-2 text-sm text-neutral-900 placeholder:text-neutral-400';

export function AboutSection({ creator }: { creator: Creator }) {
  return (
    <>
      <label className="block text-xs font-medium text-neutral-800">
        Brush name
        <input
          className={FIELD}
          value={creator.name}
          placeholder="e.g. Soft charcoal"
          onChange={(event) => creator.setName(event.target.value)}
        />
      </label>
      <label className="block text-xs font-medium text-neutral-800">
        Description
        <textarea
          className={FIELD}
          rows={4}
          value={creator.description}
          placeholder="What does this brush work best for?"
          onChange={(event) => creator.setDescription(event.target.value)}
        />
      </label>
      <div className="flex gap-2">
        <button
          type="button"
          disabled={creator.saving}
          onClick={() => void creator.save()}
          className="rounded-lg bg-neutral-900 px-4 py-2 text-sm font-medium text-white disabled:opacity-60"
        >
          {creator.saving ? 'Saving…' : creator.editing ? 'Update brush' : 'Save brush'}
        </button>
        {creator.editing && (
          <button
            type="button"
            onClick={creator.cancelEdit}
            className="rounded-lg border border-neutral-300 px-4 py-2 text-sm text-neutral-800"
          >
            Cancel edit
          </button>
        )}
      </div>
    </>
  );
}
